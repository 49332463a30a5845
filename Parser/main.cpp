// letterwise-parser: the parse service. The application starts it on demand with its control
// channel; it reads the files it is sent, confined, under a watchdog, with the engine its
// Info.plist names under LWEngine.

#include "LetterwiseKit/ParseService/ParseServiceProgram.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"

int main() {
  using namespace letterwise;
  ParseServiceProgram::run(ParseServiceProgram::engineMaker(InfoPlist::main().string("LWEngine")));
}
