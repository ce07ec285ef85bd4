/*
 * Gives the fixed differences for an edition. Each set is a function-local static built once, so
 * the returned reference stays valid for the whole run.
 */
#include "core/edition.h"

namespace tolv {

const EditionTraits& Traits(Edition edition)
{
    static const EditionTraits current{
        2,
        true,
        true,
        true,
        true,
        "К А Л Ь К У Л Я Т О Р    П Е Н И    (версия от 19.08.2021)",
        "Дата ( дд.мм.гггг ) - день, следующий за установленным сроком уплаты:",
        "Сумма налогового обязательства (933\\BYN):",
        "Сумма платежа ( 933\\BYN ):",
    };
    static const EditionTraits y2014{
        0,
        false,
        false,
        false,
        false,
        "К А Л Ь К У Л Я Т О Р    П Е Н И    (версия от 10.02.2014)",
        "Дата возникновения налогового обязательства ( дд.мм.гггг ):",
        "Сумма налогового обязательства:",
        "Сумма платежа ( в бел. рублях ):",
    };
    // Any value other than Y2014 gets the current traits.
    return edition == Edition::Y2014 ? y2014 : current;
}

}  // namespace tolv
