// Compound-file streams written by kit::storage read back byte for byte: sizes around the sector
// and mini-stream boundaries, replacement, appends, a file past the header's FAT slots, locking.
// Relies on scratch folders and fork() for a second process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "kit/storage/storage.h"
#include "tests/support/temp_dir.h"

using kit::Buffer;
using kit::storage::Access;
using kit::storage::Storage;
using kit::storage::StorageError;
using testsupport::randomBytes;

namespace {

std::u16string wide(const std::string& name) {
  return std::u16string(name.begin(), name.end());
}

void writeStream(Storage& storage, const std::string& name, const Buffer& bytes) {
  auto stream = storage.createStream(wide(name));
  stream->write(bytes.data(), bytes.size());
}

Buffer readStream(Storage& storage, const std::string& name) {
  auto stream = storage.openStream(wide(name));
  if (!stream) return Buffer{0xEE};  // marks a missing stream in comparisons
  Buffer bytes(stream->size());
  EXPECT_EQ(stream->read(bytes.data(), bytes.size()), bytes.size());
  return bytes;
}

void expectStreams(const std::filesystem::path& path, const std::map<std::string, Buffer>& want) {
  auto storage = Storage::open(path);
  EXPECT_EQ(storage->access(), Access::ReadWrite);
  EXPECT_EQ(storage->streamNames().size(), want.size());
  for (const auto& [name, bytes] : want) EXPECT_EQ(readStream(*storage, name), bytes) << name;
}

}  // namespace

TEST(StorageRoundTripTest, StreamsOfEverySizeSurviveReplacementAndAppends) {
  testsupport::TempDir dir("storage_sizes");
  auto path = dir / "sizes.cfb";
  std::map<std::string, Buffer> want;
  {
    auto storage = Storage::create(path);
    EXPECT_EQ(storage->access(), Access::WriteOnly);
    unsigned seed = 1;
    for (std::size_t size : {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000}) {
      std::string name = "s" + std::to_string(size);
      want[name] = randomBytes(size, seed++);
      writeStream(*storage, name, want[name]);
    }
    // A storage made in this run is for writing only.
    EXPECT_THROW(storage->openStream(u"s1"), StorageError);
  }
  expectStreams(path, want);

  {
    auto storage = Storage::open(path);
    want["s70000"] = randomBytes(100, 50);  // large to mini
    want["s1"] = randomBytes(9000, 51);     // mini to large
    writeStream(*storage, "s70000", want["s70000"]);
    writeStream(*storage, "s1", want["s1"]);
    // Two appends that carry a stream across the mini-stream cutoff.
    Buffer first = randomBytes(3000, 52), second = randomBytes(3000, 53);
    auto stream = storage->createStream(u"appended");
    stream->write(first.data(), first.size());
    stream->write(second.data(), second.size());
    first.insert(first.end(), second.begin(), second.end());
    want["appended"] = first;
  }
  expectStreams(path, want);
}

TEST(StorageRoundTripTest, NamesFollowTheFormatsRules) {
  testsupport::TempDir dir("storage_names");
  auto path = dir / "names.cfb";
  auto storage = Storage::create(path);
  EXPECT_NO_THROW(storage->createStream(std::u16string(31, u'n')));
  EXPECT_THROW(storage->createStream(std::u16string(32, u'n')), StorageError);
  EXPECT_THROW(storage->createStream(u""), StorageError);
  EXPECT_THROW(storage->createStream(u"a/b"), StorageError);
  writeStream(*storage, "Shader.VERT", Buffer{1});
  writeStream(*storage, "shader.vert", Buffer{2});  // the same name to the format: replaced
  {
    auto open = storage->createStream(u"busy");
    EXPECT_THROW(storage->createStream(u"BUSY"), StorageError);
  }
  storage.reset();

  storage = Storage::open(path);
  std::vector<std::u16string> names = storage->streamNames();
  std::vector<std::u16string> expected = {u"busy", u"shader.vert", std::u16string(31, u'n')};
  EXPECT_EQ(names, expected);  // shorter names first
  EXPECT_EQ(readStream(*storage, "SHADER.vert"), Buffer{2});
  EXPECT_EQ(storage->openStream(u"missing"), nullptr);
}

// Names are one name when every UTF-16 unit of theirs has the same simple upper case in Unicode,
// in every script of the Basic Multilingual Plane; a unit without a simple mapping of its own
// (sharp s, the Kelvin sign, a surrogate) stays itself.
TEST(StorageRoundTripTest, NamesMatchByTheSimpleUpperCaseOfEachUnit) {
  testsupport::TempDir dir("storage_case");
  struct Case {
    const char* what;
    std::u16string stored, asked;
    bool same;
  };
  const Case cases[] = {
      {"ASCII", u"Box.obj", u"box.OBJ", true},
      {"Latin-1", u"\u00C9t\u00C9", u"\u00E9t\u00E9", true},
      {"y with diaeresis", u"\u0178", u"\u00FF", true},
      {"micro sign and mu", u"\u039C", u"\u00B5", true},
      {"dotless i", u"I", u"\u0131", true},
      {"long s", u"S", u"\u017F", true},
      {"Latin Extended-A", u"\u0100\u0141", u"\u0101\u0142", true},
      {"Latin Extended-B, title case", u"\u01C4", u"\u01C5", true},
      {"Latin Extended-B", u"\u01C4\u0246", u"\u01C6\u0247", true},
      {"IPA to Latin Extended-C", u"\u2C6F", u"\u0250", true},
      {"Latin Extended Additional", u"\u1E00\u1EFE", u"\u1E01\u1EFF", true},
      {"Latin Extended-D", u"\uA722\uA77D", u"\uA723\u1D79", true},
      {"Greek", u"\u0391\u0392.txt", u"\u03B1\u03B2.txt", true},
      {"Greek final sigma", u"\u03A3", u"\u03C2", true},
      {"Greek Extended", u"\u1F88", u"\u1F80", true},
      {"Cyrillic", u"\u0416\u0429", u"\u0436\u0449", true},
      {"Cyrillic Extended-B", u"\uA640", u"\uA641", true},
      {"Armenian", u"\u0531\u0556", u"\u0561\u0586", true},
      {"Georgian", u"\u1C90\u10A0", u"\u10D0\u2D00", true},
      {"Cherokee", u"\u13A0", u"\uAB70", true},
      {"Glagolitic and Coptic", u"\u2C00\u2C80", u"\u2C30\u2C81", true},
      {"circled and Roman numerals", u"\u24B6\u2160", u"\u24D0\u2170", true},
      {"full width", u"\uFF21", u"\uFF41", true},
      {"sharp s", u"\u1E9E", u"\u00DF", false},
      {"Kelvin sign", u"k", u"\u212A", false},
      {"dotted capital I", u"i", u"\u0130", false},
      {"beyond the plane, unit by unit", u"\U00010400", u"\U00010428", false},
      {"Greek and Latin", u"\u0391", u"A", false},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto storage = Storage::create(dir / ("case" + std::to_string(file++) + ".cfb"));
    storage->createStream(c.stored)->write("s", 1);
    EXPECT_EQ(storage->storedName(c.asked), c.same ? c.stored : u"");
    storage->createStream(c.asked)->write("a", 1);
    EXPECT_EQ(storage->streamNames().size(), c.same ? 1u : 2u);
  }
}

TEST(StorageRoundTripTest, FilePastTheHeaderFatSlotsRoundTrips) {
  testsupport::TempDir dir("storage_big");
  auto path = dir / "big.cfb";
  std::map<std::string, Buffer> want;
  {
    auto storage = Storage::create(path);
    want["music.mp3"] = randomBytes(9 * 1024 * 1024, 7);
    for (int i = 0; i < 40; ++i) want["small" + std::to_string(i)] = randomBytes(200 + 97 * i, i);
    for (const auto& [name, bytes] : want) writeStream(*storage, name, bytes);
  }
  Buffer file = testsupport::readFile(path);
  ASSERT_GT(file.size(), 8u * 1024 * 1024);
  std::uint32_t fatSectors = file[44] | file[45] << 8 | file[46] << 16 | file[47] << 24;
  std::uint32_t difatSectors = file[72] | file[73] << 8 | file[74] << 16 | file[75] << 24;
  EXPECT_GT(fatSectors, 109u);
  EXPECT_GE(difatSectors, 1u);
  expectStreams(path, want);
}

TEST(StorageRoundTripTest, SecondOpenerFailsInThisAndAnotherProcess) {
  testsupport::TempDir dir("storage_lock");
  auto path = dir / "locked.cfb";
  Storage::create(path)->createStream(u"kept")->write("data", 4);
  auto sizeBefore = std::filesystem::file_size(path);

  auto first = Storage::open(path);
  EXPECT_THROW(Storage::open(path), StorageError);
  EXPECT_THROW(Storage::create(path), StorageError);
  EXPECT_EQ(std::filesystem::file_size(path), sizeBefore);  // a refused create empties nothing

  pid_t child = fork();
  if (child == 0) {
    try {
      Storage::open(path);
      _exit(0);
    } catch (const StorageError&) {
      _exit(7);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

  first.reset();
  EXPECT_EQ(readStream(*Storage::open(path), "kept"), (Buffer{'d', 'a', 't', 'a'}));
}

TEST(StorageRoundTripTest, SmallStreamsReadAfterWritesInTheSameOpenStorage) {
  testsupport::TempDir dir("storage_reread");
  auto path = dir / "reread.cfb";
  std::map<std::string, Buffer> want;
  {
    auto storage = Storage::create(path);
    for (int i = 0; i < 6; ++i) {
      want["small" + std::to_string(i)] = randomBytes(100 + 611 * i, 60 + i);
      writeStream(*storage, "small" + std::to_string(i), want["small" + std::to_string(i)]);
    }
  }
  auto storage = Storage::open(path);
  for (const auto& [name, bytes] : want) ASSERT_EQ(readStream(*storage, name), bytes) << name;

  // Replacing one, and adding enough to move the mini stream to a larger chain, after reads.
  want["small2"] = randomBytes(777, 70);
  writeStream(*storage, "small2", want["small2"]);
  for (int i = 0; i < 40; ++i) {
    want["more" + std::to_string(i)] = randomBytes(3000, 80 + i);
    writeStream(*storage, "more" + std::to_string(i), want["more" + std::to_string(i)]);
  }
  for (const auto& [name, bytes] : want) EXPECT_EQ(readStream(*storage, name), bytes) << name;

  // Reads in odd pieces cross the mini sectors' edges at every offset.
  auto stream = storage->openStream(u"small5");
  Buffer pieces;
  std::uint8_t piece[37];
  for (std::size_t got; (got = stream->read(piece, sizeof piece)) > 0;)
    pieces.insert(pieces.end(), piece, piece + got);
  EXPECT_EQ(pieces, want["small5"]);
}

// Removing streams in place: the others stay byte for byte, a name that is not there gives false,
// an open stream is refused, and the room of the removed ones is taken by later streams.
TEST(StorageRoundTripTest, RemovedStreamsGiveTheirRoomBackAndLeaveTheRest) {
  testsupport::TempDir dir("storage_remove");
  const auto path = dir / "remove.cfb";
  const Buffer small = randomBytes(700, 1), large = randomBytes(90000, 2);
  {
    auto storage = Storage::create(path);
    writeStream(*storage, "small.txt", small);
    writeStream(*storage, "large.bin", large);
    writeStream(*storage, "kept.txt", randomBytes(300, 3));
    writeStream(*storage, "keptLarge.bin", randomBytes(20000, 4));
  }
  const auto before = std::filesystem::file_size(path);
  {
    auto storage = Storage::open(path);
    auto open = storage->openStream(u"kept.txt");
    EXPECT_THROW(storage->removeStream(u"kept.txt"), StorageError);
    EXPECT_TRUE(storage->removeStream(u"small.txt"));
    EXPECT_TRUE(storage->removeStream(u"large.bin"));
    EXPECT_FALSE(storage->removeStream(u"large.bin"));
  }
  expectStreams(path,
                {{"kept.txt", randomBytes(300, 3)}, {"keptLarge.bin", randomBytes(20000, 4)}});
  {
    auto storage = Storage::open(path);
    writeStream(*storage, "again.bin", large);
    writeStream(*storage, "again.txt", small);
  }
  EXPECT_EQ(std::filesystem::file_size(path), before);
  expectStreams(path, {{"kept.txt", randomBytes(300, 3)},
                       {"keptLarge.bin", randomBytes(20000, 4)},
                       {"again.bin", large},
                       {"again.txt", small}});
}

// Callers name streams in UTF-8: what is no UTF-8 is refused, everything else round-trips, and
// the format's limit counts UTF-16 units.
TEST(StorageRoundTripTest, NamesConvertBetweenUtf8AndUtf16) {
  struct Case {
    const char* utf8;
    std::u16string utf16;  // empty: refused
  };
  const Case cases[] = {{"plain.s", u"plain.s"},
                        {"caf\xC3\xA9", u"caf\u00E9"},
                        {"\xE2\x82\xAC", u"\u20AC"},
                        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
                        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                        {"caf\xE9", u""},           // Latin-1
                        {"\xC3", u""},              // cut short
                        {"\xC0\xAF", u""},          // overlong
                        {"\xE0\x80\xAF", u""},      // overlong
                        {"\xED\xA0\x80", u""},      // a surrogate
                        {"\xF4\x90\x80\x80", u""},  // past U+10FFFF
                        {"\x80", u""}};             // a lone continuation byte
  for (const Case& c : cases) {
    std::u16string utf16;
    EXPECT_EQ(kit::storage::utf16FromUtf8(c.utf8, &utf16), !c.utf16.empty()) << c.utf8;
    if (c.utf16.empty()) continue;
    EXPECT_EQ(utf16, c.utf16) << c.utf8;
    EXPECT_EQ(kit::storage::utf8FromUtf16(utf16), c.utf8);
  }
  // An unpaired surrogate, which no UTF-8 can say, becomes U+FFFD.
  EXPECT_EQ(kit::storage::utf8FromUtf16({u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD" + std::string("b"));
  std::u16string notes;
  for (int i = 0; i < 16; ++i) notes += u"\U0001F3B5";
  EXPECT_NE(kit::storage::streamNameProblem(notes), "");  // 16 characters, 32 units
  notes.resize(30);
  EXPECT_EQ(kit::storage::streamNameProblem(notes), "");
}

// Removing a stream frees its name and sectors; the name the root holds keeps its letters' case.
TEST(StorageRoundTripTest, StreamsAreRemovedAndKeepTheCaseTheyWereStoredIn) {
  testsupport::TempDir dir("storage_remove");
  auto path = dir / "remove.cfb";
  const Buffer big = randomBytes(20000, 1), small = randomBytes(300, 2);
  {
    auto storage = Storage::create(path, Access::ReadWrite);
    EXPECT_EQ(storage->access(), Access::ReadWrite);
    writeStream(*storage, "Big.bin", big);
    writeStream(*storage, "Small.bin", small);
    EXPECT_EQ(readStream(*storage, "small.BIN"), small);  // readable in the run that made it
    EXPECT_EQ(storage->storedName(u"BIG.BIN"), u"Big.bin");
    EXPECT_EQ(storage->storedName(u"none"), u"");
    EXPECT_TRUE(storage->removeStream(u"big.bin"));
    EXPECT_FALSE(storage->removeStream(u"big.bin"));
    EXPECT_TRUE(storage->removeStream(u"small.bin"));
  }
  const auto emptySize = std::filesystem::file_size(path);
  {
    auto storage = Storage::open(path);
    EXPECT_TRUE(storage->streamNames().empty());
    writeStream(*storage, "big.bin", big);  // into the sectors the removed one left
    writeStream(*storage, "small.bin", small);
  }
  EXPECT_LE(std::filesystem::file_size(path), emptySize + 512);
  expectStreams(path, {{"big.bin", big}, {"small.bin", small}});
}
