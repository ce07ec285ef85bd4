// The 2014 edition's program, ending once its main window is on screen.
#include "app/program.h"
#include "quit_when_shown.h"

int main(int argc, char* argv[])
{
    return tolv::RunCalculatorProgram(argc, argv, "tolv-2014-timed", tolv::Edition::Y2014,
                                      tolv::QuitWhenFirstShown);
}
