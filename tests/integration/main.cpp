/*
 * Hands the arguments to the shared runner with QApplication; its result is the exit status.
 */
#include <QApplication>

#include "support/TestMain.h"

int main(int argc, char** argv) {
    return varnu::test::runTests<QApplication>(argc, argv);
}
