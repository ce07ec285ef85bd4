// The current edition's program, ending once its main window is on screen.
#include "app/program.h"
#include "quit_when_shown.h"

int main(int argc, char* argv[])
{
    return tolv::RunCalculatorProgram(argc, argv, "tolv-timed", tolv::Edition::Current,
                                      tolv::QuitWhenFirstShown);
}
