// The calculator, the current edition.
#include "app/program.h"

int main(int argc, char* argv[])
{
    return tolv::RunCalculatorProgram(argc, argv, "tolv", tolv::Edition::Current);
}
