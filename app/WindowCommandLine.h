#pragma once

// Answers --help and --version on standard output and ends the process, before anything needs
// a display; every other argument is left to Qt and the browser engine.
void AnswerInformationOptions(int argc, char** argv);
