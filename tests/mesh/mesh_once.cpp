// Prints GetMeshInfo(latitude, longitude, 3) for its two arguments, logging into the current
// directory: one lookup in a process of its own, for tests and the benchmark.
#include "AppState.h"
#include "MeshInfo.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    AppDirectory = QDir::currentPath();
    const QString result = GetMeshInfo(std::strtof(argv[1], nullptr), std::strtof(argv[2], nullptr), 3);
    std::puts(result.toUtf8().constData());
    return 0;
}
