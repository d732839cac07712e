/*
 * Builds one processor, checks that it has 32 parameters and destroys it.
 */
#include "QX41AudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorSmoke, ConstructsAndDestroys)
{
    auto processor = std::make_unique<QX41AudioProcessor>();
    EXPECT_EQ (processor->getParameters().size(), 32);
}
