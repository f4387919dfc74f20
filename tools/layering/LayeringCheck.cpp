// vexalib_layering: checks that every subsystem under <root>/vexalib uses only itself
// and the layers below it.
//
//   vexalib_layering <layers.txt> <root>
//
// The layers file lists the subsystems bottom first, one a line (# starts a comment).
// A source or header of subsystem S may include "vexalib/T/..." only when T is S or a
// layer below S, and never a header under another subsystem's internal/ folder; a public
// header of S may not include S's own internal headers either, because those are not
// installed. The USES list of vexalib_subsystem() in vexalib/S/CMakeLists.txt may name
// only layers below S. Every folder under vexalib/ must be a layer of the table.
//
// Each violation is printed as "path:line: from -> to (reason)" with the path relative
// to <root>; the last line is the summary "layering: ...". Exit status: 0 clean,
// 1 violations found, 2 the table or the tree could not be read.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TViolation {
  std::string Where;  // path:line
  std::string Arrow;  // from -> to
  std::string Reason;
};

class TLayers {
 public:
  bool Load(const fs::path& AFile, std::string& AError) {
    std::ifstream in(AFile);
    if (!in) {
      AError = "cannot read " + AFile.string();
      return false;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string name;
      while (words >> name) {
        if (FIndex.count(name)) {
          AError = "layer '" + name + "' is listed twice in " + AFile.string();
          return false;
        }
        FIndex.emplace(name, FNames.size());
        FNames.push_back(name);
      }
    }
    if (FNames.empty()) {
      AError = "no layers in " + AFile.string();
      return false;
    }
    return true;
  }

  std::optional<std::size_t> IndexOf(const std::string& AName) const {
    auto it = FIndex.find(AName);
    if (it == FIndex.end()) return std::nullopt;
    return it->second;
  }

  // "platform, util" for a layer: what it may use.
  std::string Allowed(std::size_t AIndex, bool AIncludeSelf) const {
    std::string s;
    std::size_t last = AIncludeSelf ? AIndex + 1 : AIndex;
    for (std::size_t i = 0; i < last; ++i) {
      if (!s.empty()) s += ", ";
      s += FNames[i];
    }
    return s.empty() ? "nothing" : s;
  }

  std::size_t Count() const { return FNames.size(); }

 private:
  std::vector<std::string> FNames;
  std::map<std::string, std::size_t> FIndex;
};

bool IsSourceFile(const fs::path& APath) {
  static const std::vector<std::string> exts = {".h",   ".hh",  ".hpp", ".hxx", ".cpp",
                                                ".cc",  ".cxx", ".inc", ".ipp", ".tpp"};
  return std::find(exts.begin(), exts.end(), APath.extension().string()) != exts.end();
}

bool IsHeader(const fs::path& APath) {
  const std::string ext = APath.extension().string();
  return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx" || ext == ".inc" ||
         ext == ".ipp" || ext == ".tpp";
}

std::vector<std::string> SplitPath(std::string_view AText) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= AText.size()) {
    std::size_t slash = AText.find('/', start);
    if (slash == std::string_view::npos) slash = AText.size();
    if (slash > start) parts.emplace_back(AText.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool HasInternalFolder(const std::vector<std::string>& AParts, std::size_t AFrom) {
  // The last part is the file name; only folders count.
  for (std::size_t i = AFrom; i + 1 < AParts.size(); ++i)
    if (AParts[i] == "internal") return true;
  return false;
}

// The target of an #include directive on this line, or nothing when the line is no
// include. Both "..." and <...> forms are read.
std::optional<std::string> IncludeTarget(std::string_view ALine) {
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < ALine.size() && (ALine[i] == ' ' || ALine[i] == '\t')) ++i;
  };
  skipSpace();
  if (i >= ALine.size() || ALine[i] != '#') return std::nullopt;
  ++i;
  skipSpace();
  constexpr std::string_view kw = "include";
  if (ALine.substr(i, kw.size()) != kw) return std::nullopt;
  i += kw.size();
  skipSpace();
  if (i >= ALine.size()) return std::nullopt;
  const char close = ALine[i] == '"' ? '"' : ALine[i] == '<' ? '>' : '\0';
  if (!close) return std::nullopt;
  const std::size_t end = ALine.find(close, i + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(ALine.substr(i + 1, end - i - 1));
}

class TChecker {
 public:
  TChecker(const TLayers& ALayers, fs::path ARoot) : FLayers(ALayers), FRoot(std::move(ARoot)) {}

  bool Run(std::string& AError) {
    const fs::path top = FRoot / "vexalib";
    std::error_code ec;
    if (!fs::is_directory(top, ec)) {
      AError = "no folder " + top.string();
      return false;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file(ec) && (IsSourceFile(it->path()) || it->path().filename() == "CMakeLists.txt"))
        files.push_back(it->path());
    }
    if (ec) {
      AError = "cannot list " + top.string() + ": " + ec.message();
      return false;
    }
    std::sort(files.begin(), files.end());

    std::vector<std::string> unknownFolders;
    for (const auto& file : files) {
      const std::string rel = fs::relative(file, FRoot).generic_string();
      const std::vector<std::string> parts = SplitPath(rel);  // vexalib, sub, ..., name
      if (parts.size() < 3) {
        if (IsSourceFile(file)) Add(rel + ":1", "? -> ?", "a source file outside every subsystem folder");
        continue;
      }
      const std::string& sub = parts[1];
      const auto index = FLayers.IndexOf(sub);
      if (!index) {
        if (std::find(unknownFolders.begin(), unknownFolders.end(), sub) == unknownFolders.end()) {
          unknownFolders.push_back(sub);
          Add("vexalib/" + sub + "/", sub + " -> ?", "subsystem '" + sub + "' is not in the layers table");
        }
        continue;
      }
      if (file.filename() == "CMakeLists.txt") {
        if (parts.size() == 3) CheckCMakeLists(file, rel, sub, *index);
        continue;
      }
      ++FSources;
      CheckSource(file, rel, parts, sub, *index);
    }
    if (FSources == 0) {
      AError = "no sources under " + top.string();
      return false;
    }
    return true;
  }

  const std::vector<TViolation>& Violations() const { return FViolations; }
  std::size_t Sources() const { return FSources; }

 private:
  void Add(std::string AWhere, std::string AArrow, std::string AReason) {
    FViolations.push_back({std::move(AWhere), std::move(AArrow), std::move(AReason)});
  }

  void CheckSource(const fs::path& AFile, const std::string& ARel, const std::vector<std::string>& AParts,
                   const std::string& ASub, std::size_t AIndex) {
    const bool fileIsInternal = HasInternalFolder(AParts, 2);
    const bool publicHeader = IsHeader(AFile) && !fileIsInternal;
    std::ifstream in(AFile);
    std::string line;
    std::size_t lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      const auto target = IncludeTarget(line);
      if (!target || !target->starts_with("vexalib/")) continue;
      const std::vector<std::string> tparts = SplitPath(*target);
      const std::string where = ARel + ":" + std::to_string(lineNo);
      const std::string quoted = "\"" + *target + "\"";
      if (tparts.size() < 3) {
        Add(where, ASub + " -> ?", quoted + " is not in a subsystem folder");
        continue;
      }
      const std::string& to = tparts[1];
      const auto toIndex = FLayers.IndexOf(to);
      if (!toIndex) {
        Add(where, ASub + " -> " + to, quoted + ": subsystem '" + to + "' is not in the layers table");
        continue;
      }
      if (*toIndex > AIndex) {
        Add(where, ASub + " -> " + to,
            quoted + " is in a higher layer, " + ASub + " may use only " + FLayers.Allowed(AIndex, true));
        continue;
      }
      if (HasInternalFolder(tparts, 2)) {
        if (to != ASub)
          Add(where, ASub + " -> " + to + "/internal", quoted + " is internal to " + to);
        else if (publicHeader)
          Add(where, ASub + " -> " + to + "/internal",
              quoted + " is included by a public header, but internal headers are not installed");
      }
    }
  }

  // Reads the USES list of vexalib_subsystem(...) in a subsystem's CMakeLists.txt.
  void CheckCMakeLists(const fs::path& AFile, const std::string& ARel, const std::string& ASub,
                       std::size_t AIndex) {
    std::ifstream in(AFile);
    std::string line;
    std::size_t lineNo = 0;
    bool inCall = false, inUses = false, sawName = false;
    while (std::getline(in, line)) {
      ++lineNo;
      if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::string_view rest = line;
      if (!inCall) {
        const auto pos = rest.find("vexalib_subsystem(");
        if (pos == std::string_view::npos) continue;
        inCall = true;
        sawName = false;
        inUses = false;
        rest.remove_prefix(pos + std::string_view("vexalib_subsystem(").size());
      }
      bool closed = false;
      if (auto paren = rest.find(')'); paren != std::string_view::npos) {
        rest = rest.substr(0, paren);
        closed = true;
      }
      std::istringstream words{std::string(rest)};
      std::string word;
      while (words >> word) {
        if (!sawName) {
          sawName = true;
          if (word != ASub)
            Add(ARel + ":" + std::to_string(lineNo), ASub + " -> " + word,
                "the subsystem in folder " + ASub + " is named " + word);
          continue;
        }
        if (word == "USES") {
          inUses = true;
          continue;
        }
        if (word == "LIBS" || word == "TEST_LIBS") {
          inUses = false;
          continue;
        }
        if (!inUses) continue;
        const auto toIndex = FLayers.IndexOf(word);
        const std::string where = ARel + ":" + std::to_string(lineNo);
        if (!toIndex)
          Add(where, ASub + " -> " + word, "USES " + word + ", which is not in the layers table");
        else if (*toIndex >= AIndex)
          Add(where, ASub + " -> " + word,
              "USES " + word + ", which is not a lower layer, " + ASub + " may use only " +
                  FLayers.Allowed(AIndex, false));
      }
      if (closed) inCall = false;
    }
  }

  const TLayers& FLayers;
  fs::path FRoot;
  std::vector<TViolation> FViolations;
  std::size_t FSources = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vexalib_layering <layers.txt> <root>\n";
    return 2;
  }
  TLayers layers;
  std::string error;
  if (!layers.Load(argv[1], error)) {
    std::cerr << "layering: " << error << "\n";
    return 2;
  }
  TChecker checker(layers, argv[2]);
  if (!checker.Run(error)) {
    std::cerr << "layering: " << error << "\n";
    return 2;
  }
  for (const auto& v : checker.Violations())
    std::cout << v.Where << ": " << v.Arrow << " (" << v.Reason << ")\n";
  std::cout << "layering: " << checker.Sources() << " sources checked against " << layers.Count()
            << " layers, " << checker.Violations().size() << " forbidden includes or uses\n";
  return checker.Violations().empty() ? 0 : 1;
}
