#pragma once

namespace tolv {

// The two editions built from one code base.
enum class Edition { Current, Y2014 };

inline constexpr const char* kCurrencyCode = "933\\BYN";

// Everything that differs between the editions, in one place.
struct EditionTraits {
    int amountDecimals;  // 2: roubles and kopecks; 0: whole units
    bool hasCurrency;    // currency column and labels
    // Each penalty is rounded before it is shown and totalled; otherwise it is shown as the
    // display rounds it and totalled as RoundAmount rounds it, so the two can differ by one.
    bool roundsShownPenalty;
    bool pointAtActivation;   // the main window sets the decimal separator to "." when first active
    bool pointOnPaymentSave;  // the payment dialog sets it before its check
    const char* mainCaption;
    const char* dateOblCaption;        // Label1 of the main window
    const char* sumOblCaption;         // label of LabeledEdit2
    const char* paymentAmountCaption;  // Label2 of the payment dialog
};

const EditionTraits& Traits(Edition edition);

}  // namespace tolv
