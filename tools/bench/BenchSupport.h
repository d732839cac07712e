/*
 * Reads resident kilobytes from the VmRSS line of the process's status, giving 0 when no such line
 * is found.
 */
#pragma once

#include <fstream>
#include <string>

namespace bench
{
    /** The process's resident memory, from /proc (Linux). */
    inline long residentKilobytes()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stol (line.substr (6));

        return 0;
    }
}
