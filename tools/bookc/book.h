// bookc's book commands: building the book's content resources from its
// markup, and printing an article container back as markup.
#pragma once

// bookc build BOOKDIR OUTDIR; returns the exit status.
int RunBuildCommand(int argc, char** argv);
// bookc dump CONTAINER; returns the exit status.
int RunDumpCommand(int argc, char** argv);
