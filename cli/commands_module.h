#pragma once
// foliara-cli's commands but run: with them the libraries of netCDF, of the
// fit's solver and of images, which take most of a process's start-up to
// load. They live in a module that the program loads only for them, so that
// --version and run, which need none of that, start without it.

namespace foliara::cli {

// The module's file name, beside foliara-cli or in lib/foliara of its prefix.
inline constexpr const char* kCommandsModule = "foliara-cli-commands.so";

// Its one export, unmangled so that it can be looked up: the whole command
// line, every command run included, with runCommandLine's exit status.
inline constexpr const char* kCommandsEntry = "foliaraCommandLine";
using CommandLineFunction = int (*)(int argc, char** argv);

}  // namespace foliara::cli
