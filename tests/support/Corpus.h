// The corpus of real PDF files beside the checkout. Tests that lock its files
// skip, saying where they looked, when a checkout has no corpus beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#define FERRASK_SKIP_WITHOUT_CORPUS()                             \
    if (!std::filesystem::is_directory(FERRASK_CORPUS_DIR))       \
    GTEST_SKIP() << "no corpus at " FERRASK_CORPUS_DIR
