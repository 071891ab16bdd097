#include "SceneBackend.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(SceneBackend, TellsTheRasterizersThatRunOnTheProcessor)
{
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1660/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) Xe Graphics)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneBackend::isSoftwareRasterizer(c.renderer), c.software) << c.renderer;
}
