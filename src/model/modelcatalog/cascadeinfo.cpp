/*
 * Routes a cascade head to the shared path builder, passing false for the function-code files.
 */
#include "cascadeinfo.h"

bool CCascadeInfo::BuildPaths(const QString& root) { return BuildDevicePaths(root, false); }
