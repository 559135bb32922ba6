// The audio library's wave reader: the PCM layouts it reads and what they become at the mixer's
// rate, the files it refuses, and that it reads nothing beyond the bytes it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/wave_reader.h"
#include "tests/engine/sound/wave_test_util.h"

namespace {

using namespace wavetest;

// The bytes in a buffer of exactly their size, so that AddressSanitizer sees any read past them.
WaveError Read(const Bytes& file, PcmSound* out, uint32_t rate = 44100) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
  if (!file.empty()) std::memcpy(exact.get(), file.data(), file.size());
  return ReadWave(exact.get(), file.size(), rate, out);
}

TEST(WaveReader, EightAndSixteenBitMonoAndStereoBecomeSixteenBitFrames) {
  struct Case {
    const char* what;
    Format format;
    Bytes data;
    std::vector<int16_t> expected;
  } cases[] = {
      {"16-bit mono", {1, 1, 44100, 16}, Samples16({0, 1000, -32768, 32767}), {0, 1000, -32768, 32767}},
      {"16-bit stereo", {1, 2, 44100, 16}, Samples16({1, -1, 300, -300}), {1, -1, 300, -300}},
      // Unsigned bytes around 128.
      {"8-bit mono", {1, 1, 44100, 8}, {0x80, 0xFF, 0x00, 0x81}, {0, 32512, -32768, 256}},
      {"8-bit stereo", {1, 2, 44100, 8}, {0x00, 0xFF, 0x80, 0x80}, {-32768, 32512, 0, 0}},
      // A last partial frame is dropped.
      {"16-bit stereo, a byte over", {1, 2, 44100, 16}, {1, 0, 2, 0, 9}, {1, 2}},
  };
  for (const Case& c : cases) {
    PcmSound sound;
    ASSERT_EQ(Read(Riff({Chunk("fmt ", FormatBody(c.format)), Chunk("data", c.data)}), &sound), WaveError::kNone)
        << c.what;
    EXPECT_EQ(sound.rate, 44100u) << c.what;
    EXPECT_EQ(sound.channels, c.format.channels) << c.what;
    EXPECT_EQ(sound.samples, c.expected) << c.what;
  }
}

TEST(WaveReader, OtherRatesAreConvertedToTheMixersRate) {
  // Twice the frames from 22050 Hz, the new ones half-way between their neighbours; the last
  // frame is held.
  PcmSound sound;
  ASSERT_EQ(Read(Wave16({0, 1000, -1000}, 1, 22050), &sound), WaveError::kNone);
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{0, 500, 1000, 0, -1000, -1000}));
  // Stereo keeps its sides apart.
  ASSERT_EQ(Read(Wave16({100, -100, 300, -300}, 2, 22050), &sound), WaveError::kNone);
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{100, -100, 200, -200, 300, -300, 300, -300}));

  // A second of sound stays a second at every rate, to the frame.
  for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 96000u, 192000u, 1000u, 384000u}) {
    PcmSound s;
    ASSERT_EQ(Read(Wave16(std::vector<int16_t>(rate, 7), 1, rate), &s), WaveError::kNone) << rate;
    EXPECT_EQ(s.Frames(), 44100u) << rate;
    EXPECT_EQ(s.samples.front(), 7) << rate;
    EXPECT_EQ(s.samples.back(), 7) << rate;
  }
  // And to another mixer rate.
  ASSERT_EQ(Read(Wave16(std::vector<int16_t>(44100, 1)), &sound, 48000), WaveError::kNone);
  EXPECT_EQ(sound.Frames(), 48000u);
  EXPECT_EQ(sound.rate, 48000u);

  // A sine keeps its pitch and loudness through the conversion.
  std::vector<int16_t> sine(22050);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(20000 * std::sin(2 * M_PI * 440 * double(i) / 22050));
  ASSERT_EQ(Read(Wave16(sine, 1, 22050), &sound), WaveError::kNone);
  double worst = 0;
  for (size_t i = 0; i + 2 < sound.Frames(); ++i) {  // the held last frame aside
    worst = std::max(worst, std::fabs(sound.samples[i] - 20000 * std::sin(2 * M_PI * 440 * double(i) / 44100)));
  }
  EXPECT_LT(worst, 20000 * 0.01);
}

TEST(WaveReader, ExtensibleFormatsOfPlainPcmAreRead) {
  Format f{1, 2, 44100, 16};
  PcmSound sound;
  ASSERT_EQ(Read(Riff({Chunk("fmt ", ExtensibleBody(f, 1)), Chunk("data", Samples16({5, 6}))}), &sound),
            WaveError::kNone);
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{5, 6}));
  EXPECT_EQ(Read(Riff({Chunk("fmt ", ExtensibleBody(f, 3)), Chunk("data", Samples16({5, 6}))}), &sound),
            WaveError::kNotPcm);
}

TEST(WaveReader, ChunksAroundTheSoundAndAWrongRiffLengthDoNotMatter) {
  const Bytes fmt = Chunk("fmt ", FormatBody({1, 1, 44100, 16}));
  const Bytes data = Chunk("data", Samples16({11, 22, 33}));
  const Bytes list = Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});  // odd: padded
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"a list before the format", Riff({list, fmt, data})},
      {"a list between", Riff({fmt, list, data})},
      {"data before the format", Riff({data, fmt})},
      {"junk after the data that claims more than there is", Riff({fmt, data, Chunk("junk", {1, 2}, 5000)})},
      {"a RIFF length of 0", Riff({fmt, data}, 0)},
      {"a RIFF length far beyond the file", Riff({fmt, data}, 0x7FFFFFF0)},
  };
  for (const Case& c : cases) {
    PcmSound sound;
    ASSERT_EQ(Read(c.file, &sound), WaveError::kNone) << c.what;
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{11, 22, 33})) << c.what;
  }
}

TEST(WaveReader, DamagedAndForeignFilesAreRefused) {
  const Bytes pcm = Samples16({1, 2, 3, 4});
  const Bytes fmt = Chunk("fmt ", FormatBody({}));
  auto withFormat = [&](Format f) { return Riff({Chunk("fmt ", FormatBody(f)), Chunk("data", pcm)}); };
  Bytes shortFormat = FormatBody({});
  shortFormat.resize(14);
  Bytes notWave = Wave16({1, 2});
  notWave[8] = 'A';
  struct Case {
    const char* what;
    Bytes file;
    WaveError error;
  } cases[] = {
      {"nothing", {}, WaveError::kNotWave},
      {"a header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, WaveError::kNotWave},
      {"another RIFF kind", notWave, WaveError::kNotWave},
      {"an mp3 frame", {0xFF, 0xFB, 0x90, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, WaveError::kNotWave},
      {"no format", Riff({Chunk("data", pcm)}), WaveError::kNoFormat},
      {"a short format", Riff({Chunk("fmt ", shortFormat), Chunk("data", pcm)}), WaveError::kNoFormat},
      {"floating point", withFormat({3, 1, 44100, 32}), WaveError::kNotPcm},
      {"ADPCM", withFormat({2, 1, 44100, 4}), WaveError::kNotPcm},
      {"24-bit", withFormat({1, 1, 44100, 24}), WaveError::kNotPcm},
      {"three channels", withFormat({1, 3, 44100, 16}), WaveError::kNotPcm},
      {"no channels", withFormat({1, 0, 44100, 16}), WaveError::kNotPcm},
      {"a block size that is not the frame's", withFormat({1, 2, 44100, 16, 2}), WaveError::kBadFormat},
      {"rate 0", withFormat({1, 1, 0, 16}), WaveError::kBadFormat},
      {"a rate beyond any card", withFormat({1, 1, 4000000, 16}), WaveError::kBadFormat},
      {"no data", Riff({fmt}), WaveError::kNoData},
      {"data without a whole frame", Riff({fmt, Chunk("data", {7})}), WaveError::kNoData},
      {"data claiming more than the file holds", Riff({fmt, Chunk("data", pcm, 9000)}), WaveError::kCut},
      {"a format claiming more than the file holds", Riff({Chunk("fmt ", FormatBody({}), 0xFFFFFFF0)}),
       WaveError::kCut},
  };
  for (const Case& c : cases) {
    PcmSound sound;
    sound.samples = {1};
    EXPECT_EQ(Read(c.file, &sound), c.error) << c.what;
    EXPECT_TRUE(sound.samples.empty()) << c.what;
    EXPECT_EQ(sound.channels, 0) << c.what;
  }
  // A sound of more than about six minutes at the mixer's rate is not an effect (16 Mi frames).
  std::vector<uint8_t> long8(uint32_t(1) << 20, 0x80);
  PcmSound sound;
  EXPECT_EQ(Read(Riff({Chunk("fmt ", FormatBody({1, 1, 1000, 8})), Chunk("data", long8)}), &sound), WaveError::kTooLong);
}

TEST(WaveReader, EveryCutOfAFileIsRefused) {
  Bytes file = Riff({Chunk("LIST", {'a', 'b'}), Chunk("fmt ", FormatBody({1, 2, 22050, 16})),
                     Chunk("data", Samples16({1, 2, 3, 4, 5, 6}))});
  for (size_t n = 0; n < file.size(); ++n) {
    PcmSound sound;
    EXPECT_NE(Read(Bytes(file.begin(), file.begin() + n), &sound), WaveError::kNone) << n << " bytes";
  }
}

}  // namespace
