// make_stavka <csv> <out.DBF>...: builds the rate table from the rate history text.
#include <fstream>
#include <iostream>

#include "stavka_csv.h"

int main(int argc, char** argv)
{
    // Needs the rate text and at least one output; each further argument gets the same table.
    if (argc < 3) {
        std::cerr << "usage: make_stavka <rates.csv> <STAVKA.DBF>...\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_stavka: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        // The whole text is checked before any table is written, so a bad line writes nothing. A
        // failing output stops the run after earlier outputs are written.
        const tolv::stavka::RateHistory history = tolv::stavka::ParseRateHistory(in);
        for (int i = 2; i < argc; ++i)
            tolv::stavka::WriteStavkaTable(history, argv[i]);
    } catch (const std::exception& e) {
        std::cerr << "make_stavka: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
