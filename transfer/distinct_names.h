#pragma once
// Names made distinct as they come: the first "Autor" stays, the next ones are
// "Autor_2", "Autor_3" ... with the first number not taken yet. Each name asked for
// remembers where its numbers stand, so n names take time linear in n, however many of
// them are alike.
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace lexmora {

class DistinctNames {
 public:
  // Marks a name as taken without numbering it ("id", "file").
  void Reserve(const std::string& name) { taken_.insert(name); }

  std::string Take(const std::string& name) {
    if (taken_.insert(name).second) return name;
    int& number = next_.try_emplace(name, 2).first->second;
    for (;;) {
      std::string numbered = name + "_" + std::to_string(number++);
      if (taken_.insert(numbered).second) return numbered;
    }
  }

 private:
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, int> next_;  // per name, the number to try next
};

}  // namespace lexmora
