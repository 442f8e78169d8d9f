/*
 * Runs the tests with a QGuiApplication as the application object.
 */
#include <QGuiApplication>

#include "support/TestMain.h"

int main(int argc, char** argv) {
    return varnu::test::runTests<QGuiApplication>(argc, argv);
}
