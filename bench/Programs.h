// Starting other programs from a benchmark and counting the processor time they took.
#pragma once

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// Starts `command` (the program, then its arguments) with its standard output thrown away; -1 when it cannot.
pid_t StartProgram(const std::vector<std::string>& command);

// User + system time.
double CpuSeconds(const rusage& usage);
