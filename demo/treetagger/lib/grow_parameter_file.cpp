// Writes a demo parameter file of a real one's size, so that the demo tagger's start-up
// costs what a real tagger's does: it reads and indexes the whole lexicon at every start.
//   grow-parameter-file SMALL.par LARGE.par MEGABYTES
// LARGE.par is SMALL.par (the demo lexicon, in its encoding) followed by made-up word
// forms with their readings, about MEGABYTES in all. The made-up forms are built from
// syllables and end in "q", which no German word does, so they change no tag or lemma
// the small lexicon gives; the same call always writes the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSyllables[] = {"ab", "be", "chen", "da", "ei", "fel", "ga", "hei", "ig", "ka", "lun",
                                      "ma", "ne", "ob", "pf", "rau", "sch", "ter", "um", "ver", "wa", "zen"};
constexpr const char* kTags[] = {"NN", "ADJA", "ADJD", "VVFIN", "VVINF", "VVPP", "ADV", "NE"};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: grow-parameter-file SMALL.par LARGE.par MEGABYTES\n");
    return 2;
  }
  std::ifstream small(argv[1], std::ios::binary);
  if (!small) {
    std::fprintf(stderr, "grow-parameter-file: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string lexicon(std::istreambuf_iterator<char>(small), {});
  const std::uint64_t size = std::strtoull(argv[3], nullptr, 10) << 20;
  std::ofstream large(argv[2], std::ios::binary | std::ios::trunc);
  large << lexicon;
  if (!lexicon.empty() && lexicon.back() != '\n') large << '\n';
  std::uint64_t written = lexicon.size();
  std::uint64_t state = 0x2545F4914F6CDD1DULL;  // xorshift: the same file every time
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::string line;
  while (written < size) {
    std::string form;
    for (std::uint64_t syllables = 2 + next() % 4; syllables > 0; --syllables) {
      form += kSyllables[next() % std::size(kSyllables)];
    }
    form += 'q';
    const std::string lemma = form.substr(0, form.size() - 1 - next() % 3) + "q";
    // Most forms have one reading, some two, as in a real lexicon.
    for (std::uint64_t readings = 1 + (next() % 5 == 0); readings > 0; --readings) {
      line = form + '\t' + kTags[next() % std::size(kTags)] + '\t' + lemma + '\n';
      large << line;
      written += line.size();
    }
  }
  large.flush();
  if (!large) {
    std::fprintf(stderr, "grow-parameter-file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
