// Marks the few symbols that the shared object exports; everything else is hidden.
#pragma once

#define BMP_EXPORT __attribute__((visibility("default")))
