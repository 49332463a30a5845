/*
 * Passes the command line straight through and exits with runPreviewProgram's result.
 */
#include "PreviewProgram.hpp"

int main(int argc, char** argv) { return letterwise::runPreviewProgram(argc, argv); }
