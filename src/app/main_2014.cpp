// The calculator, the 2014 edition.
#include "app/program.h"

int main(int argc, char* argv[])
{
    return tolv::RunCalculatorProgram(argc, argv, "tolv-2014", tolv::Edition::Y2014);
}
