/*
 * Checks that DecodeJpeg turns the built-in picture into an image of the right size and colour,
 * and that damaged or absent data makes it return false, leave a null image and print nothing.
 */
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "resources/AboutPicture.h"
#include "dialogs/JpegDecode.h"

namespace {
std::vector<unsigned char> Picture() {
    return std::vector<unsigned char>(kAboutPicture, kAboutPicture + kAboutPictureSize);
}

TEST(DecodeJpeg, BuiltInPictureIs100By191) {
    QImage image;
    ASSERT_TRUE(DecodeJpeg(kAboutPicture, kAboutPictureSize, image));
    EXPECT_EQ(image.size(), QSize(100, 191));
    // The picture is a night-blue gradient: its top left is clearly blue, not grey or black.
    const QColor corner = image.pixelColor(2, 2);
    // The margin of 40 leaves room for the small colour shifts of lossy compression.
    EXPECT_GT(corner.blue(), corner.red() + 40);
}

TEST(DecodeJpeg, DamagedDataFailsQuietly) {
    const std::vector<unsigned char> good = Picture();
    std::vector<unsigned char> garbage(4000);
    // The remainder of 251 keeps each byte at 250 or below, so 0xFF, which starts every JPEG
    // marker, never occurs. The first byte is 13.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>((i * 7919u + 13u) % 251u);
    std::vector<unsigned char> badMarker = good;
    badMarker[2] = 0x00; // the first marker after SOI no longer is one
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"start marker only", {0xFF, 0xD8}},
        {"header only", {good.begin(), good.begin() + 200}},
        {"cut in half", {good.begin(), good.begin() + good.size() / 2}},
        {"last bytes missing", {good.begin(), good.end() - 8}},
        {"garbage", garbage},
        {"bad marker", badMarker},
    };
    for (const auto& c : cases) {
        // Starts as a valid 5 by 5 image, so the null check below proves that a failed decode
        // clears it.
        QImage image(5, 5, QImage::Format_RGB888);
        testing::internal::CaptureStderr();
        const bool ok = DecodeJpeg(c.bytes.data(), c.bytes.size(), image);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(image.isNull()) << c.what;
        EXPECT_EQ(errors, "") << c.what;
    }
}

TEST(DecodeJpeg, NoDataFails) {
    QImage image;
    // The length claims 100 bytes, so the null pointer itself has to be noticed.
    EXPECT_FALSE(DecodeJpeg(nullptr, 100, image));
}
} // namespace
