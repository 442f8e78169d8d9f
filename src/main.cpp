/*
 * Hands the command line to runVarnu() and returns its result as exit code.
 */
#include "app/ui/AppMain.h"

int main(int argc, char** argv) {
    return varnu::runVarnu(argc, argv);
}
