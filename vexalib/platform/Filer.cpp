/*
 * Turns a component tree into indented text of object ... end blocks and builds or fills a tree
 * from such text. Writing compares every property with a fresh instance of the same class and puts
 * down what differs. Reading runs a lexer with one token of lookahead, creates each component as
 * its header is met and assigns properties at once, but queues references to other components
 * until the whole text is read. Loaded runs last, when those references are in place. Both
 * directions share one locked registry of form tree hooks and binary property accessors, and work
 * from copies taken out of it.
 */
#include "vexalib/platform/Filer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Lists.h"

namespace vexa::Classes {

using System::TMethod;
using TypInfo::PPropInfo;
using TypInfo::PTypeInfo;
using TypInfo::TTypeKind;

namespace {

// ---------------------------------------------------------------------------------------
// Registries of the layers above: the form tree and binary data

struct TFilerRegistry {
  // Guards both Tree and Binaries; the functions below hold it just long enough to copy or change
  // an entry.
  std::mutex Lock;
  TFormTreeHooks Tree;
  struct TBinary {
    TClass Class;
    std::string Name;
    TBinaryProperty Accessors;
  };
  std::vector<TBinary> Binaries;
};

// A local static is built on first use, so a registration made while other globals are still being
// initialised finds the registry ready.
TFilerRegistry& FilerRegistry() {
  static TFilerRegistry r;
  return r;
}

// Returns a copy, so the hooks are called with the lock released and may themselves use the
// registry without a deadlock.
TFormTreeHooks TreeHooks() {
  TFilerRegistry& r = FilerRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  return r.Tree;
}

// The binary properties of AClass and its ancestors, the class's own first.
std::vector<std::pair<std::string, TBinaryProperty>> BinariesOf(TClass AClass) {
  // The accessors are copied out for the same reason as the hooks. Because the walk goes from the
  // class up to its ancestors, a search that stops at the first matching name prefers the entry of
  // the most derived class.
  TFilerRegistry& r = FilerRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::vector<std::pair<std::string, TBinaryProperty>> result;
  if (r.Binaries.empty()) return result;
  for (TClass c = AClass; c; c = c->Parent)
    for (const auto& b : r.Binaries)
      if (b.Class == c) result.emplace_back(b.Name, b.Accessors);
  return result;
}

// Gives the reader the loading steps of TComponent that only descendants may call.
struct TLoadingAccess : TComponent {
  // Naming the member through the derived class satisfies the rule for protected access, while the
  // resulting pointer is still a pointer to a TComponent member. It can therefore be applied to C
  // without casting C to a class it does not have.
  static void Include(TComponent* C, TComponentStateItem Item) { (C->*(&TLoadingAccess::IncludeState))(Item); }
  static void Exclude(TComponent* C, TComponentStateItem Item) { (C->*(&TLoadingAccess::ExcludeState))(Item); }
  static void CallLoaded(TComponent* C) { (C->*(&TLoadingAccess::Loaded))(); }
};

bool IsTStrings(const System::TObject* O) { return O->InheritsFrom(TStrings::StaticClass()); }
bool IsComponent(const System::TObject* O) { return O->InheritsFrom(TComponent::StaticClass()); }

// ---------------------------------------------------------------------------------------
// Writing

void AppendQuoted(std::string& Out, std::string_view S) {
  if (S.empty()) {
    Out += "''";
    return;
  }
  bool quoted = false;
  for (char ch : S) {
    // Plain char may be signed, so without the cast a byte such as 0xC3 would become a negative
    // number and its code would be written wrongly.
    auto c = static_cast<unsigned char>(ch);
    // Control bytes and bytes from 127 up leave the quotes and go out as decimal codes. The text
    // a'b followed by a line feed becomes 'a''b'#10, and each byte of a multibyte character gets
    // its own code.
    if (c < 32 || c >= 127) {
      if (quoted) Out += '\'';
      quoted = false;
      Out += '#';
      Out += std::to_string(c);
    } else {
      if (!quoted) Out += '\'';
      quoted = true;
      Out += ch;
      if (ch == '\'') Out += '\'';
    }
  }
  if (quoted) Out += '\'';
}

// Converts in the property's own precision to get the shortest text that reads back to the same
// value. A Single of 0.1 gives 0.1, where the widened value would drag along digits such as
// 0.10000000149.
void AppendFloat(std::string& Out, long double V, TypInfo::TFloatType Type) {
  char buf[64];
  std::to_chars_result r{};
  switch (Type) {
    case TypInfo::ftSingle:
      r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(V));
      break;
    case TypInfo::ftDouble:
      r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(V));
      break;
    default:
      r = std::to_chars(buf, buf + sizeof buf, V);
      break;
  }
  std::string s(buf, r.ptr);
  // Keeps a finite float recognisable as a float: 5 becomes 5.0 and 1e+20 becomes 1.0e+20, with
  // the addition placed ahead of the exponent. Infinities and NaN are words and stay as they are.
  if (std::isfinite(V) && s.find('.') == std::string::npos) {
    std::size_t e = s.find('e');
    s.insert(e == std::string::npos ? s.size() : e, ".0");
  }
  Out += s;
}

void AppendIndent(std::string& Out, int Indent) { Out.append(static_cast<std::size_t>(Indent), ' '); }

// Fresh instances of classes, one each, for the defaults of one write.
class TDefaults {
 public:
  TDefaults() = default;
  // The object owns its instances through raw pointers, so a copy would free them twice.
  TDefaults(const TDefaults&) = delete;
  TDefaults& operator=(const TDefaults&) = delete;
  ~TDefaults() {
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) System::FreeObject(it->second);
  }
  // Creates the instance at the first request for a class and hands out the same one afterwards.
  // The pointer stays valid as long as this TDefaults, because growth of the vector moves the
  // pointers and not the objects.
  const System::TObject* Of(TClass AClass) {
    for (const auto& [c, o] : FItems)
      if (c == AClass) return o;
    System::TObject* o = nullptr;
    if (!AClass->Abstract && AClass->Factory) {
      try {
        o = AClass->CreateInstance(nullptr);
      } catch (...) {
        o = nullptr;  // no default known: every value is written
      }
    }
    // A null is remembered too, so a class whose constructor throws is tried once per write and
    // not again for each of its components.
    FItems.emplace_back(AClass, o);
    return o;
  }

 private:
  std::vector<std::pair<TClass, System::TObject*>> FItems;
};

// Walks the tree depth first and appends to the caller's string. FChildren is filled once by Write
// and then read by WriteObject, so the tree must not change while a write is running.
class TFormWriter {
 public:
  TFormWriter(std::string& AOut, TComponent* ARoot) : FOut(AOut), FRoot(ARoot), FHooks(TreeHooks()) {}

  void Write() {
    // The components in the object of their parent, in the root's order.
    for (int i = 0; i < FRoot->ComponentCount(); ++i) {
      TComponent* c = FRoot->Components(i);
      TComponent* parent = FHooks.GetParent ? FHooks.GetParent(c) : nullptr;
      // A parent that is neither the root nor owned by it has no object block of its own in this
      // text. Its children are placed under the root, since otherwise they would be missing from
      // the output.
      if (!parent || (parent != FRoot && parent->Owner() != FRoot)) parent = FRoot;
      FChildren[parent].push_back(c);
    }
    WriteObject(FRoot, 0);
  }

 private:
  void WriteObject(TComponent* C, int Indent) {
    AppendIndent(FOut, Indent);
    FOut += "object ";
    // An unnamed component gets the short header with just the class name, which ReadObject tells
    // apart by the missing colon.
    if (!C->Name().empty()) {
      FOut += C->Name();
      FOut += ": ";
    }
    FOut += C->ClassType()->Name;
    FOut += '\n';
    // Properties come before the child objects, so on reading a component has its own values
    // before its children are created.
    WriteProps(C, FDefaults.Of(C->ClassType()), std::string(), Indent + 2, 0);
    auto it = FChildren.find(C);
    if (it != FChildren.end())
      for (TComponent* child : it->second) WriteObject(child, Indent + 2);
    AppendIndent(FOut, Indent);
    FOut += "end\n";
  }

  void StartLine(const std::string& Prefix, const std::string& Name, int Indent) {
    AppendIndent(FOut, Indent);
    FOut += Prefix;
    FOut += Name;
    FOut += " = ";
  }

  // True when O has a readable enumeration property of that name with a nonzero value. A class
  // without the property gives false, and its Font or Color is then written like other properties.
  static bool ParentFlagSet(const System::TObject* O, std::string_view Flag) {
    PPropInfo p = TypInfo::GetPropInfo(O, Flag);
    return p && p->GetOrd && p->Kind() == TypInfo::tkEnumeration && p->GetOrd(O) != 0;
  }

  void WriteProps(const System::TObject* O, const System::TObject* Def, const std::string& Prefix, int Indent,
                  int Depth) {
    // The getters below are run on Def as well as on O, and they belong to O's class; a default of
    // another class cannot be handed to them.
    if (Def && Def->ClassType() != O->ClassType()) Def = nullptr;
    const bool component = IsComponent(O);
    for (PPropInfo p : TypInfo::GetPropList(O)) {
      // The name already stands in the object header.
      if (component && Prefix.empty() && p->Name == "Name") continue;
      // A font taken over from the parent is not the component's own. Writing it would turn it
      // into an explicit value on reading.
      if (p->Name == "Font" && ParentFlagSet(O, "ParentFont")) continue;
      if (p->Name == "Color" && ParentFlagSet(O, "ParentColor")) continue;
      TTypeKind kind = p->Kind();
      if (p->GetOrd) {
        // A property without a setter could not be assigned again by the reader, so it is left
        // out. The float, string and method branches follow the same rule.
        if (!p->SetOrd) continue;
        int32_t v = p->GetOrd(O);
        // Without a default instance the comparison falls back to zero, and to the empty string
        // for text, so values differing from those are written.
        if (v == (Def ? p->GetOrd(Def) : 0)) continue;
        StartLine(Prefix, p->Name, Indent);
        AppendOrdinal(p->PropType, v);
      } else if (p->GetFloat) {
        if (!p->SetFloat) continue;
        long double v = p->GetFloat(O);
        long double d = Def ? p->GetFloat(Def) : 0.0L;
        // Negative zero compares equal to zero, so the sign bit is compared as well; -0.0 against
        // a default of 0.0 is still written.
        if (v == d && std::signbit(v) == std::signbit(d)) continue;
        StartLine(Prefix, p->Name, Indent);
        AppendFloat(FOut, v, p->PropType->FloatType);
      } else if (p->GetStr) {
        if (!p->SetStr) continue;
        std::string v = p->GetStr(O);
        if (v == (Def ? p->GetStr(Def) : std::string())) continue;
        StartLine(Prefix, p->Name, Indent);
        AppendQuoted(FOut, v);
      } else if (kind == TypInfo::tkMethod && p->GetMethod) {
        if (!p->SetMethod) continue;
        TMethod m = p->GetMethod(O);
        // An event goes out as a method name, found by its code address among the published
        // methods of the root. The check of Data on the next line makes sure the handler is bound
        // to this very root and not to another instance of the class.
        TypInfo::PMethodInfo info = TypInfo::GetPropList(FRoot).FindMethod(m.Code);
        if (!info || info->Data(FRoot) != m.Data) continue;  // no published method of the root
        StartLine(Prefix, p->Name, Indent);
        FOut += info->Name;
      } else if (kind == TypInfo::tkClass && p->GetObject) {
        WriteObjectProp(O, Def, p, Prefix, Indent, Depth);
      } else {
        continue;
      }
      // Simple values leave their line open, while WriteObjectProp ends its own lines or writes
      // nothing. FOut is not empty here because the object header has already been written, so
      // back() is valid.
      if (FOut.back() != '\n') FOut += '\n';
    }
  }

  void WriteObjectProp(const System::TObject* O, const System::TObject* Def, PPropInfo P, const std::string& Prefix,
                       int Indent, int Depth) {
    System::TObject* v = P->GetObject(O);
    if (!v) return;
    // A component is a reference, not a part of O, so its name is written and its properties are
    // not.
    if (IsComponent(v)) {
      if (!P->SetObject) return;
      auto* c = static_cast<TComponent*>(v);
      if (Def && P->GetObject(Def) == v) return;
      // The reader looks up names among the root and the components it owns, so a reference that
      // has no name or points elsewhere could not be resolved.
      if (c->Name().empty() || (c != FRoot && c->Owner() != FRoot)) return;
      StartLine(Prefix, P->Name, Indent);
      FOut += c->Name();
      FOut += '\n';
      return;
    }
    System::TObject* d = Def ? P->GetObject(Def) : nullptr;
    // Equals and the binary accessors below use d as an object of v's class, so a default of a
    // different class counts as none.
    if (d && d->ClassType() != v->ClassType()) d = nullptr;
    // Properties of a contained object are flattened into dotted names: Size inside Font goes out
    // as Font.Size on the indentation of the outer component.
    std::string prefix = Prefix + P->Name + ".";
    if (IsTStrings(v)) {
      const auto& list = *static_cast<const TStrings*>(v);
      // A list equal to the default is left out. An empty list is left out just when there is no
      // default to differ from, since otherwise the empty parentheses tell the reader to clear the
      // default strings.
      if (d && list.Equals(*static_cast<const TStrings*>(d))) return;
      if (!d && list.Count() == 0) return;
      StartLine(prefix, "Strings", Indent);
      FOut += '(';
      for (int i = 0; i < list.Count(); ++i) {
        FOut += '\n';
        AppendIndent(FOut, Indent + 2);
        AppendQuoted(FOut, list.Strings(i));
      }
      FOut += ")\n";
      return;
    }
    if (Depth >= 8) return;  // a persistent that reaches itself
    WriteProps(v, d, prefix, Indent, Depth + 1);
    for (const auto& [name, acc] : BinariesOf(v->ClassType())) {
      std::string data = acc.Get(v);
      if (data.empty() || (d && data == acc.Get(d))) continue;
      StartLine(prefix, name, Indent);
      FOut += '{';
      static const char hex[] = "0123456789ABCDEF";
      for (std::size_t i = 0; i < data.size(); ++i) {
        // Breaks the line ahead of every 32nd byte, so a full line holds 64 hex digits. Byte 0
        // also starts a new line, which puts the opening brace on the property's line.
        if (i % 32 == 0) {
          FOut += '\n';
          AppendIndent(FOut, Indent + 2);
        }
        auto b = static_cast<unsigned char>(data[i]);
        FOut += hex[b >> 4];
        FOut += hex[b & 15];
      }
      FOut += "}\n";
    }
  }

  void AppendOrdinal(PTypeInfo T, int32_t V) {
    switch (T->Kind) {
      case TypInfo::tkEnumeration: {
        std::string name = TypInfo::GetEnumName(T, V);
        if (name.empty())
          FOut += std::to_string(V);
        else
          FOut += name;
        break;
      }
      case TypInfo::tkSet: {
        FOut += '[';
        PTypeInfo e = T->CompType;
        bool first = true;
        for (int i = 0; i < 32; ++i) {
          if (!((static_cast<uint32_t>(V) >> i) & 1u)) continue;
          if (!first) FOut += ", ";
          first = false;
          // Bit i stands for the element i places above the lowest one. For a set over plain
          // numbers starting at 10, bit 3 is written as 13, and SetValue subtracts the same 10 on
          // reading.
          if (e && e->Kind == TypInfo::tkEnumeration)
            FOut += TypInfo::GetEnumName(e, i);
          else
            FOut += std::to_string((e ? e->MinValue : 0) + i);
        }
        FOut += ']';
        break;
      }
      case TypInfo::tkChar:
      case TypInfo::tkWChar:
        // A character within one byte is written as a one-character string, such as 'A' or #13; a
        // wider code goes out as a number. SetValue takes both forms.
        if (V >= 0 && V <= 255)
          AppendQuoted(FOut, std::string(1, static_cast<char>(V)));
        else
          FOut += std::to_string(V);
        break;
      default:
        FOut += std::to_string(V);
        break;
    }
  }

  std::string& FOut;
  TComponent* FRoot;
  TFormTreeHooks FHooks;
  TDefaults FDefaults;
  std::unordered_map<TComponent*, std::vector<TComponent*>> FChildren;
};

// ---------------------------------------------------------------------------------------
// Reading

enum TTokenKind : uint8_t { tkEnd, tkName, tkString, tkNumber, tkSymbol };

// Text is a view into the source text, so it stays valid after further tokens are read but not
// after the source is gone. Strings need their own storage in Value because doubled quotes and
// character codes are already resolved there.
struct TToken {
  TTokenKind Kind = tkEnd;
  std::string_view Text;  // names, numbers, symbols
  std::string Value;      // strings, joined
  int Line = 1;
};

// Being noreturn, it lets callers such as ReadValue end a branch without a return value.
[[noreturn]] void Fail(int Line, const std::string& Message) {
  throw EParserError("line " + std::to_string(Line) + ": " + Message);
}

// Applies to names and numbers; strings and binary data are bounded by MaxFormValueLength instead.
constexpr std::size_t MaxTokenLength = 255;

// Plain ASCII ranges keep the grammar independent of the current locale.
bool IsNameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsNameChar(char C) { return IsNameStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// Hands out tokens with a lookahead of one. While a token is held in FPeek, FPos already stands
// behind it, which matters to whoever reads the raw text directly.
class TLexer {
 public:
  explicit TLexer(std::string_view AText) : FText(AText) {}

  int Line() const noexcept { return FLine; }

  // The reference points at the single lookahead slot and changes with the next scan; callers that
  // need the token longer take it with Next.
  const TToken& Peek() {
    if (!FHasPeek) {
      FPeek = Scan();
      FHasPeek = true;
    }
    return FPeek;
  }
  TToken Next() {
    Peek();
    FHasPeek = false;
    return std::move(FPeek);
  }

  // The bytes of a { hex } block after its '{'.
  std::string ReadBinary() {
    // Must follow directly on the Next that returned the opening brace. A Peek in between would
    // have moved FPos past the first digits, and those would be missing from the data.
    FHasPeek = false;
    std::string data;
    // Holds the first digit of a pair, or -1 between pairs. For 4A it becomes 4, and the next
    // digit gives 4 * 16 + 10 = 74. Blanks and line breaks may even fall between the two digits.
    int high = -1;
    for (;;) {
      if (FPos >= FText.size()) Fail(FLine, "unexpected end of file in binary data");
      char c = FText[FPos++];
      if (c == '}') break;
      if (c == '\n') {
        ++FLine;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      int h = HexValue(c);
      if (h < 0) Fail(FLine, "invalid character in binary data");
      if (high < 0) {
        high = h;
      } else {
        if (data.size() >= MaxFormValueLength) Fail(FLine, "value longer than " + std::to_string(MaxFormValueLength) + " bytes");
        data += static_cast<char>(high << 4 | h);
        high = -1;
      }
    }
    if (high >= 0) Fail(FLine, "odd number of hex digits in binary data");
    return data;
  }

 private:
  // Counts line breaks as it goes. Together with ReadBinary this is where FLine advances, since a
  // quoted string may not contain a line break.
  void SkipBlanks() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c == '\n')
        ++FLine;
      else if (c != ' ' && c != '\t' && c != '\r')
        break;
      ++FPos;
    }
  }

  // Chooses the token kind from its first character. At the end of the text it returns the default
  // token, whose kind is tkEnd, as often as it is asked.
  TToken Scan() {
    SkipBlanks();
    TToken t;
    t.Line = FLine;
    if (FPos >= FText.size()) return t;
    std::size_t start = FPos;
    char c = FText[FPos];
    if (IsNameStart(c)) {
      // A name, dotted names included (Font.Name).
      while (FPos < FText.size() &&
             (IsNameChar(FText[FPos]) ||
              (FText[FPos] == '.' && FPos + 1 < FText.size() && IsNameStart(FText[FPos + 1]))))
        ++FPos;
      t.Kind = tkName;
    } else if (IsDigit(c) || c == '$') {
      // A sign is not part of the number; ReadValue joins it on. The scan is also lenient: 1e
      // passes here as a number and is refused when ParseFloat cannot use all of it.
      ++FPos;
      if (c == '$') {
        while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) ++FPos;
      } else {
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
        if (FPos < FText.size() && FText[FPos] == '.') {
          ++FPos;
          while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
        }
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
          ++FPos;
          if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
          while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
        }
      }
      t.Kind = tkNumber;
    } else if (c == '\'' || c == '#') {
      t.Kind = tkString;
      ScanString(t.Value);
      // Returns early because the length limit for names does not concern strings, whose Text
      // stays empty.
      return t;
    } else {
      // Whatever else occurs becomes a symbol of exactly one character, so the parser may look at
      // Text[0] of a symbol without checking its length.
      ++FPos;
      t.Kind = tkSymbol;
    }
    if (FPos - start > MaxTokenLength) Fail(FLine, "name or number longer than 255 characters");
    t.Text = FText.substr(start, FPos - start);
    return t;
  }

  void Append(std::string& S, char C) {
    if (S.size() >= MaxFormValueLength) Fail(FLine, "value longer than " + std::to_string(MaxFormValueLength) + " bytes");
    S += C;
  }

  // 'quoted' pieces and #nnn characters without blanks between them.
  void ScanString(std::string& S) {
    // Pieces that touch form one string, so 'a'#10'b' gives three characters. The first character
    // that is neither a quote nor # ends it.
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n') Fail(FLine, "unterminated string");
          char q = FText[FPos++];
          if (q == '\'') {
            // Two quotes in a row inside a string stand for one; a single quote closes the piece.
            if (FPos < FText.size() && FText[FPos] == '\'') {
              ++FPos;
              Append(S, '\'');
              continue;
            }
            break;
          }
          Append(S, q);
        }
      } else if (c == '#') {
        ++FPos;
        uint32_t v = 0;  // at most 8 digits: no overflow
        std::size_t digits = 0;
        if (FPos < FText.size() && FText[FPos] == '$') {
          ++FPos;
          while (FPos < FText.size() && HexValue(FText[FPos]) >= 0 && digits < 8) {
            v = v * 16 + static_cast<uint32_t>(HexValue(FText[FPos++]));
            ++digits;
          }
        } else {
          while (FPos < FText.size() && IsDigit(FText[FPos]) && digits < 8) {
            v = v * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
            ++digits;
          }
        }
        // One code makes one byte, so #65 and #$41 both give A, while #256 or a bare # is an
        // error.
        if (digits == 0 || v > 255) Fail(FLine, "invalid character code in a string");
        Append(S, static_cast<char>(v));
      } else {
        break;
      }
    }
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  TToken FPeek;
  bool FHasPeek = false;
};

// A value as written, before it meets its property.
struct TValue {
  enum TKind : uint8_t { vInteger, vFloat, vString, vName, vSet, vList, vBinary } Kind = vInteger;
  std::string Text;                // a number's text with its sign, a name, a string, binary bytes
  std::vector<std::string> Items;  // set elements, list strings
  int Line = 0;
};

const char* ValueKindName(TValue::TKind K) {
  switch (K) {
    case TValue::vInteger:
      return "an integer";
    case TValue::vFloat:
      return "a float";
    case TValue::vString:
      return "a string";
    case TValue::vName:
      return "a name";
    case TValue::vSet:
      return "a set";
    case TValue::vList:
      return "a list";
    case TValue::vBinary:
      return "binary data";
  }
  return "a value";
}

bool SameName(std::string_view A, std::string_view B) { return SysUtils::SameText(A, B); }

// A recursive descent parser that changes the live tree while it reads. A failure halfway
// therefore has to be undone by Abandon, and an instance is good for a single Read.
class TFormReader {
 public:
  TFormReader(std::string_view AText, TComponent* ARoot, TComponent* AOwner)
      : FLex(AText), FRoot(ARoot), FGivenRoot(ARoot != nullptr), FOwner(AOwner), FHooks(TreeHooks()) {}

  TComponent* Read() {
    try {
      TToken head = Expect(tkName, "'object'");
      ReadObject(nullptr, head, 1);
      TToken t = FLex.Next();
      // Checked before references are resolved and Loaded is called, so trailing text is refused
      // while no component has yet been told that loading is complete.
      if (t.Kind != tkEnd) Fail(t.Line, "text after the end of the form");
      ResolveFixups();
      for (std::size_t i = 0; i < FCreated.size(); ++i) {
        // Loaded may throw an exception that knows nothing of the text. The line of the object's
        // header is kept here for the message built below.
        FLoadingLine = FCreatedLines[i];
        TLoadingAccess::Exclude(FCreated[i], csReading);
        TLoadingAccess::CallLoaded(FCreated[i]);
      }
    } catch (const EParserError&) {
      Abandon();
      throw;
    } catch (const std::exception& e) {
      Abandon();
      Fail(FLoadingLine, e.what());
    }
    return FRoot;
  }

 private:
  // A reference to a component that may stand further down in the text. Target can be a contained
  // object rather than a component, and Line is kept for errors found long after that line was
  // read.
  struct TFixup {
    System::TObject* Target;
    PPropInfo Prop;
    std::string Name;
    int Line;
  };

  // Frees what was made; a given root keeps only what it had.
  void Abandon() noexcept {
    // Components below a root made here were created with that root as their owner, so the root
    // alone is released.
    if (!FGivenRoot) {
      System::FreeObject(FRoot);
      FRoot = nullptr;
      return;
    }
    // Runs from the newest component down to index 1 and so spares the given root at index 0. With
    // three entries it frees 2 and then 1, which takes children before their parents.
    for (std::size_t i = FCreated.size(); i-- > 1;) FCreated[i]->Free();
    if (FRoot) {
      TLoadingAccess::Exclude(FRoot, csReading);
      TLoadingAccess::Exclude(FRoot, csLoading);
    }
  }

  TToken Expect(TTokenKind Kind, const char* What) {
    TToken t = FLex.Next();
    if (t.Kind == tkEnd) Fail(t.Line, std::string("unexpected end of file, ") + What + " expected");
    if (t.Kind != Kind) Fail(t.Line, std::string(What) + " expected");
    return t;
  }
  void ExpectSymbol(char C) {
    TToken t = FLex.Next();
    if (t.Kind == tkEnd) Fail(t.Line, std::string("unexpected end of file, '") + C + "' expected");
    if (t.Kind != tkSymbol || t.Text[0] != C) Fail(t.Line, std::string("'") + C + "' expected");
  }

  // Keeps the two vectors in step, index for index. It runs before the name, the parent and the
  // properties are set, so setters can already see the loading states.
  void Track(TComponent* C, int Line) {
    FCreated.push_back(C);
    FCreatedLines.push_back(Line);
    TLoadingAccess::Include(C, csLoading);
    TLoadingAccess::Include(C, csReading);
  }

  TClass LookupClass(std::string_view Name, int Line) {
    TClass cls = GetClass(Name);
    if (!cls) Fail(Line, "Class " + std::string(Name) + " not found");
    // The created object is used as a TComponent from here on, so other registered classes must be
    // refused before an instance is made.
    if (!cls->InheritsFrom(TComponent::StaticClass())) Fail(Line, std::string(cls->Name) + " is not a component class");
    return cls;
  }

  // Entered with the word object already taken as head, and returns after the matching end. The
  // form is 'object Name: Class' or 'object Class'.
  void ReadObject(TComponent* Parent, const TToken& head, int Depth) {
    if (!SameName(head.Text, "object")) Fail(head.Line, "'object' expected");
    // Each level is one recursive call, so this limit also bounds the stack that a deeply nested
    // text can use.
    if (Depth > MaxFormNesting) Fail(head.Line, "objects nested deeper than " + std::to_string(MaxFormNesting));
    std::string name;
    TToken cls = Expect(tkName, "a class name");
    // The first name is the class unless a colon follows; then it was the object's name and the
    // class comes next.
    if (FLex.Peek().Kind == tkSymbol && FLex.Peek().Text == ":") {
      FLex.Next();
      name = std::string(cls.Text);
      cls = Expect(tkName, "a class name");
    }
    int line = head.Line;
    TComponent* c = nullptr;
    try {
      if (!Parent) {
        if (FGivenRoot) {
          // The text may name the class of the given root or one of its ancestors, so an instance
          // of a descendant can be filled from a form written for its base class.
          TClass k = FRoot->ClassType();
          while (k && !SameName(k->Name, cls.Text)) k = k->Parent;
          if (!k) Fail(line, FRoot->ClassName() + " is no " + std::string(cls.Text));
          c = FRoot;
        } else {
          TClass k = LookupClass(cls.Text, line);
          c = CreateComponent(k, FOwner);
          // Set before Track so that the root is found by Abandon and serves as owner of the
          // components that follow.
          FRoot = c;
        }
      } else {
        c = CreateComponent(LookupClass(cls.Text, line), FRoot);
      }
      Track(c, line);
      // An unchanged name is not assigned again, which spares a given root a needless rename.
      if (!name.empty() && c->Name() != name) c->SetName(name);
      // The form tree's hooks come with the first form made, which may be the root just
      // created by this reader.
      if (!FHooks.SetParent) FHooks = TreeHooks();
      if (Parent && FHooks.SetParent) FHooks.SetParent(c, Parent);
    } catch (const EParserError&) {
      throw;
    } catch (const std::exception& e) {
      // Class constructors, SetName and SetParent report failures with exceptions of their own;
      // they are turned into parser errors with the line of the header.
      Fail(line, e.what());
    }
    for (;;) {
      TToken t = FLex.Next();
      if (t.Kind == tkEnd) Fail(t.Line, "unexpected end of file, 'end' expected");
      if (t.Kind != tkName) Fail(t.Line, "a property name, 'object' or 'end' expected");
      // The keywords are tested before properties and without regard to case, so a property called
      // End or Object could not be read.
      if (SameName(t.Text, "end")) return;
      if (SameName(t.Text, "object"))
        ReadObject(c, t, Depth + 1);
      else
        ReadProperty(c, t);
    }
  }

  TValue ReadValue() {
    TToken t = FLex.Next();
    TValue v;
    v.Line = t.Line;
    switch (t.Kind) {
      case tkEnd:
        Fail(t.Line, "unexpected end of file, a value expected");
      case tkString:
        v.Kind = TValue::vString;
        v.Text = std::move(t.Value);
        JoinPieces(v.Text);
        return v;
      case tkNumber:
        // In a hexadecimal number E is a digit, so $1E must remain an integer although it contains
        // a letter that marks an exponent elsewhere.
        v.Kind = t.Text.find_first_of(".eE") != std::string_view::npos && t.Text[0] != '$' ? TValue::vFloat
                                                                                            : TValue::vInteger;
        v.Text = std::string(t.Text);
        return v;
      case tkName:
        v.Kind = TValue::vName;
        v.Text = std::string(t.Text);
        return v;
      case tkSymbol:
        break;
    }
    char s = t.Text[0];
    if (s == '-' || s == '+') {
      TToken n = FLex.Next();
      if (n.Kind == tkNumber) {
        v.Kind = n.Text.find_first_of(".eE") != std::string_view::npos && n.Text[0] != '$' ? TValue::vFloat
                                                                                            : TValue::vInteger;
      } else if (n.Kind == tkName && (SameName(n.Text, "inf") || SameName(n.Text, "nan"))) {
        v.Kind = TValue::vFloat;
      } else {
        Fail(n.Line, "a number expected");
      }
      // The sign goes back in front of the text, where ParseInteger and ParseFloat expect to find
      // it.
      v.Text = std::string(1, s) + std::string(n.Text);
      return v;
    }
    if (s == '[') {
      v.Kind = TValue::vSet;
      if (FLex.Peek().Kind == tkSymbol && FLex.Peek().Text == "]") {
        FLex.Next();
        return v;
      }
      for (;;) {
        TToken e = FLex.Next();
        if (e.Kind == tkEnd) Fail(e.Line, "unexpected end of file in a set");
        if (e.Kind != tkName && e.Kind != tkNumber) Fail(e.Line, "a set element expected");
        // Elements are kept as text, since their meaning depends on the set type, which is not
        // known here. A comma must be followed by another element, so [a,] is an error.
        v.Items.emplace_back(e.Text);
        TToken sep = FLex.Next();
        if (sep.Kind == tkSymbol && sep.Text == "]") return v;
        if (sep.Kind == tkEnd) Fail(sep.Line, "unexpected end of file in a set");
        if (sep.Kind != tkSymbol || sep.Text != ",") Fail(sep.Line, "',' or ']' expected");
      }
    }
    if (s == '(') {
      // List strings are separated by nothing but blanks. In ('a' 'b' + 'c') the plus joins two
      // pieces, so the result is two items, a and bc.
      v.Kind = TValue::vList;
      for (;;) {
        TToken e = FLex.Next();
        if (e.Kind == tkSymbol && e.Text == ")") return v;
        if (e.Kind == tkEnd) Fail(e.Line, "unexpected end of file in a list");
        if (e.Kind != tkString) Fail(e.Line, "a string or ')' expected");
        JoinPieces(e.Value);
        v.Items.push_back(std::move(e.Value));
      }
    }
    if (s == '{') {
      v.Kind = TValue::vBinary;
      v.Text = FLex.ReadBinary();
      return v;
    }
    Fail(t.Line, "a value expected");
  }

  // 'a' + 'b': pieces of one string on several lines.
  void JoinPieces(std::string& S) {
    // Looks at the next token without taking it, so a string with no plus behind it leaves the
    // following property name in place.
    while (FLex.Peek().Kind == tkSymbol && FLex.Peek().Text == "+") {
      FLex.Next();
      TToken more = FLex.Next();
      if (more.Kind == tkEnd) Fail(more.Line, "unexpected end of file, a string expected");
      if (more.Kind != tkString) Fail(more.Line, "a string expected after '+'");
      // The lexer limits each piece by itself; this limits the sum, before the text grows.
      if (S.size() + more.Value.size() > MaxFormValueLength)
        Fail(more.Line, "value longer than " + std::to_string(MaxFormValueLength) + " bytes");
      S += more.Value;
    }
  }

  static PPropInfo FindProp(const System::TObject* O, std::string_view Name) {
    const TypInfo::TPropList& list = TypInfo::GetPropList(O);
    // The list's own lookup goes first; the scan of all properties that ignores case runs just
    // when it finds nothing.
    if (PPropInfo p = list.Find(Name)) return p;
    for (PPropInfo p : list)
      if (SameName(p->Name, Name)) return p;
    return nullptr;
  }

  void ReadProperty(TComponent* C, const TToken& NameTok) {
    // The view refers to the source text and not to the token, so it survives the tokens read for
    // the value.
    std::string_view path = NameTok.Text;
    int line = NameTok.Line;
    ExpectSymbol('=');
    TValue v = ReadValue();
    try {
      // Setters run code of the component and may throw anything; such an error is reported with
      // the line of the property.
      Assign(C, path, v, line);
    } catch (const EParserError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(line, e.what());
    }
  }

  // Follows a dotted path to the object that holds the last name. For Font.Size it steps from the
  // component to its Font and goes on with Size, changing the existing object instead of replacing
  // it. V is not constant because a component name is moved out of it.
  void Assign(System::TObject* Target, std::string_view Path, TValue& V, int Line) {
    std::size_t dot;
    while ((dot = Path.find('.')) != std::string_view::npos) {
      std::string_view part = Path.substr(0, dot);
      PPropInfo p = FindProp(Target, part);
      if (!p) Fail(Line, Target->ClassName() + " has no property " + std::string(part));
      if (p->Kind() != TypInfo::tkClass || !p->GetObject) Fail(Line, p->Name + " of " + Target->ClassName() + " has no properties");
      System::TObject* sub = p->GetObject(Target);
      if (!sub) Fail(Line, p->Name + " of " + Target->ClassName() + " is not assigned");
      // Going through a reference would change a different component from the one whose block is
      // being read.
      if (IsComponent(sub)) Fail(Line, p->Name + " of " + Target->ClassName() + " is a component reference");
      Target = sub;
      Path = Path.substr(dot + 1);
    }
    if (IsTStrings(Target) && SameName(Path, "Strings")) {
      if (V.Kind != TValue::vList) WrongValue(Line, "Strings", Target, V, "a list");
      auto* list = static_cast<TStrings*>(Target);
      // The update must be closed on both ways out, hence the handler that ends it and throws on.
      list->BeginUpdate();
      try {
        // The strings in the text replace the content, including strings the constructor put
        // there, which is why the writer puts out an empty list that differs from its default.
        list->Clear();
        for (const std::string& s : V.Items) list->Add(s);
      } catch (...) {
        list->EndUpdate();
        throw;
      }
      list->EndUpdate();
      return;
    }
    // Binary names are tried before ordinary properties, and the first match ends the search, so a
    // derived class's accessor takes precedence over its ancestor's.
    for (const auto& [name, acc] : BinariesOf(Target->ClassType()))
      if (SameName(name, Path)) {
        if (V.Kind != TValue::vBinary) WrongValue(Line, name, Target, V, "binary data");
        acc.Set(Target, V.Text);
        return;
      }
    PPropInfo p = FindProp(Target, Path);
    if (!p) Fail(Line, Target->ClassName() + " has no property " + std::string(Path));
    if (!p->Writable()) Fail(Line, p->Name + " of " + Target->ClassName() + " is read-only");
    SetValue(Target, p, V, Line);
  }

  [[noreturn]] static void WrongValue(int Line, const std::string& Prop, const System::TObject* Target, const TValue& V,
                                      const char* Expected) {
    Fail(Line, Prop + " of " + Target->ClassName() + " takes " + Expected + ", not " + ValueKindName(V.Kind));
  }

  static int32_t ParseInteger(const TValue& V, int Line) {
    std::string_view s = V.Text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s[0] == '$') {
      base = 16;
      s.remove_prefix(1);
    }
    // Parsed in 64 bits so that the magnitude of -2147483648, which does not fit a signed 32-bit
    // integer, can be read first and negated afterwards.
    uint64_t u = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), u, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) Fail(Line, "invalid integer " + V.Text);
    int64_t value = negative ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
    // An unsigned hexadecimal number is taken as a bit pattern: $FFFFFFFF gives -1 and $80000000
    // gives -2147483648. With a minus sign in front it is an ordinary magnitude.
    if (base == 16 && !negative && u <= 0xFFFFFFFFu) value = static_cast<int32_t>(static_cast<uint32_t>(u));
    // The test of u is needed besides the range of value. 18446744073709551615 turns into -1 when
    // converted to a signed number and would pass the range test alone.
    if (u > 0xFFFFFFFFu || value < INT32_MIN || value > INT32_MAX) Fail(Line, "integer out of range: " + V.Text);
    return static_cast<int32_t>(value);
  }

  static long double ParseFloat(const TValue& V, TypInfo::TFloatType Type, int Line) {
    std::string_view s = V.Text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    long double result = 0;
    if (SameName(s, "inf")) {
      result = HUGE_VALL;
    } else if (SameName(s, "nan")) {
      result = std::numeric_limits<long double>::quiet_NaN();
    } else if (!s.empty() && s[0] == '$') {
      // ParseInteger gets the full text and applies the sign itself, so the result is returned
      // here before the negation at the end.
      result = ParseInteger(V, Line);
      return result;
    } else {
      // Parses straight into the property's type. This rounds once, where going through long
      // double would round twice, and it finds overflow at the right limit: 1e39 is fine for a
      // Double but out of range for a Single.
      auto parse = [&](auto& x) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), x);
        if (r.ec == std::errc::invalid_argument || r.ptr != s.data() + s.size()) Fail(Line, "invalid number " + V.Text);
        if (r.ec == std::errc::result_out_of_range) Fail(Line, "number out of range: " + V.Text);
        result = x;
      };
      if (Type == TypInfo::ftSingle) {
        float x = 0;
        parse(x);
      } else if (Type == TypInfo::ftDouble) {
        double x = 0;
        parse(x);
      } else {
        long double x = 0;
        parse(x);
      }
    }
    // Negation, unlike subtraction from zero, turns 0.0 into -0.0, so a negative zero put out by
    // the writer is preserved.
    return negative ? -result : result;
  }

  // The property's type selects the branch, and each branch then checks that the value was written
  // in a form it takes. Except for component references, which are queued, the property is set
  // before this returns.
  void SetValue(System::TObject* Target, PPropInfo P, TValue& V, int Line) {
    PTypeInfo t = P->PropType;
    switch (t->Kind) {
      case TypInfo::tkInteger: {
        if (V.Kind != TValue::vInteger) WrongValue(Line, P->Name, Target, V, "an integer");
        int32_t i = ParseInteger(V, Line);
        if (i < t->MinValue || i > t->MaxValue) Fail(Line, "value " + V.Text + " out of range for " + P->Name);
        P->SetOrd(Target, i);
        return;
      }
      case TypInfo::tkChar:
      case TypInfo::tkWChar: {
        int32_t i = 0;
        // Both 'A' and #65 arrive as a string of one byte; the cast keeps codes above 127
        // positive.
        if (V.Kind == TValue::vString && V.Text.size() == 1)
          i = static_cast<unsigned char>(V.Text[0]);
        else if (V.Kind == TValue::vInteger)
          i = ParseInteger(V, Line);
        else
          WrongValue(Line, P->Name, Target, V, "a character");
        if (i < t->MinValue || i > t->MaxValue) Fail(Line, "value " + V.Text + " out of range for " + P->Name);
        P->SetOrd(Target, i);
        return;
      }
      case TypInfo::tkEnumeration: {
        if (V.Kind != TValue::vName) WrongValue(Line, P->Name, Target, V, "a name");
        P->SetOrd(Target, EnumValue(t, V.Text, P, Line));
        return;
      }
      case TypInfo::tkSet: {
        if (V.Kind != TValue::vSet) WrongValue(Line, P->Name, Target, V, "a set");
        PTypeInfo e = t->CompType;
        // Gathers one bit per element: elements 0 and 2 give 1 + 4 = 5. A repeated element sets
        // the same bit again and changes nothing.
        uint32_t mask = 0;
        for (const std::string& item : V.Items) {
          int bit = 0;
          if (e && e->Kind == TypInfo::tkEnumeration) {
            bit = EnumValue(e, item, P, Line);
          } else {
            TValue n;
            n.Text = item;
            int32_t i = ParseInteger(n, Line);
            int32_t lo = e ? e->MinValue : 0, hi = e ? e->MaxValue : 31;
            // Besides the bounds of the element type, the distance from its lowest value must fit
            // the 32 bits of the mask. With lowest value 10, element 13 becomes bit 3.
            if (i < lo || i > hi || i - lo > 31) Fail(Line, "set element " + item + " out of range for " + P->Name);
            bit = i - lo;
          }
          // Needed for enumerations, whose values have not been compared with 31 yet; a shift by
          // 32 or more is undefined in C++.
          if (bit > 31) Fail(Line, "set element " + item + " out of range for " + P->Name);
          mask |= 1u << bit;
        }
        P->SetOrd(Target, static_cast<int32_t>(mask));
        return;
      }
      case TypInfo::tkFloat: {
        // A whole number is accepted as well, so 5 and 5.0 mean the same for a float property.
        if (V.Kind != TValue::vFloat && V.Kind != TValue::vInteger) WrongValue(Line, P->Name, Target, V, "a number");
        P->SetFloat(Target, ParseFloat(V, t->FloatType, Line));
        return;
      }
      case TypInfo::tkString:
      case TypInfo::tkLString:
      case TypInfo::tkWString:
        if (V.Kind != TValue::vString) WrongValue(Line, P->Name, Target, V, "a string");
        // Just tkString has a declared maximum length; the other two string kinds take whatever
        // length the lexer allows.
        if (t->Kind == TypInfo::tkString && V.Text.size() > t->MaxLength)
          Fail(Line, "string longer than " + std::to_string(t->MaxLength) + " characters for " + P->Name);
        P->SetStr(Target, V.Text);
        return;
      case TypInfo::tkMethod: {
        if (V.Kind != TValue::vName) WrongValue(Line, P->Name, Target, V, "a method name");
        if (SameName(V.Text, "nil")) {
          P->SetMethod(Target, TMethod{});
          return;
        }
        // Handlers are looked up in the class of the root and bound to the root, however deep the
        // component sits. This is the counterpart of the check in WriteProps.
        TypInfo::PMethodInfo m = TypInfo::GetPropList(FRoot).FindMethod(V.Text);
        if (!m) Fail(Line, "method " + V.Text + " not found in " + FRoot->ClassName());
        // The event type must be the identical type record. A property whose type is called
        // TMethod is the exception and takes a method of any event type.
        if (m->EventType != t && t->Name != "TMethod")
          Fail(Line, "method " + m->Name + " does not fit the event " + P->Name);
        P->SetMethod(Target, m->Bind(FRoot));
        return;
      }
      case TypInfo::tkClass: {
        if (V.Kind != TValue::vName) WrongValue(Line, P->Name, Target, V, "a component name");
        if (!t->ClassType || !t->ClassType->InheritsFrom(TComponent::StaticClass()))
          Fail(Line, P->Name + " of " + Target->ClassName() + " takes no component reference");
        // nil can be assigned at once. Another name may belong to a component further down in the
        // text, so it waits for ResolveFixups.
        if (SameName(V.Text, "nil"))
          TypInfo::SetObjectProp(Target, P, nullptr);
        else
          FFixups.push_back({Target, P, std::move(V.Text), Line});
        return;
      }
      default:
        Fail(Line, P->Name + " of " + Target->ClassName() + " cannot be read from a form file");
    }
  }

  // Turns a position in the name list into a value: with a MinValue of 1, the third name gives 1 +
  // 2 = 3. Case is ignored.
  static int EnumValue(PTypeInfo T, const std::string& Name, PPropInfo P, int Line) {
    for (std::size_t i = 0; i < T->EnumNames.size(); ++i)
      if (SameName(T->EnumNames[i], Name)) return T->MinValue + static_cast<int>(i);
    Fail(Line, "invalid value " + Name + " for " + P->Name);
  }

  void ResolveFixups() {
    if (FFixups.empty()) return;
    std::unordered_map<std::string, TComponent*> byName;
    byName.reserve(static_cast<std::size_t>(FRoot->ComponentCount()) + 1);
    // Runs backwards so that, if two components share a name, the entry of the first one is stored
    // last and wins. For a given root this also covers components it owned before the read.
    for (int i = FRoot->ComponentCount(); i-- > 0;) {
      TComponent* c = FRoot->Components(i);
      if (!c->Name().empty()) byName[SysUtils::LowerCase(c->Name())] = c;
    }
    // Stored after the components, so the root's own name beats an equal name among them.
    if (!FRoot->Name().empty()) byName[SysUtils::LowerCase(FRoot->Name())] = FRoot;
    const std::string rootPrefix = SysUtils::LowerCase(FRoot->Name()) + ".";
    for (TFixup& f : FFixups) {
      // A name of the form may carry the root's name in front (Form1.Edit1).
      std::string key = SysUtils::LowerCase(f.Name);
      // Keys are in lower case, so form1.edit1 is looked up as edit1. The size test requires
      // something to remain after the prefix, and an unnamed root has no prefix to remove.
      if (!FRoot->Name().empty() && key.size() > rootPrefix.size() && key.compare(0, rootPrefix.size(), rootPrefix) == 0)
        key.erase(0, rootPrefix.size());
      auto it = byName.find(key);
      if (it == byName.end()) Fail(f.Line, "component " + f.Name + " not found for " + f.Prop->Name);
      try {
        TypInfo::SetObjectProp(f.Target, f.Prop, it->second);
      } catch (const std::exception& e) {
        Fail(f.Line, e.what());
      }
    }
  }

  TLexer FLex;
  TComponent* FRoot;
  bool FGivenRoot;
  TComponent* FOwner;
  TFormTreeHooks FHooks;
  // Creation order is also the order of the Loaded calls, so a parent gets its call before its
  // children.
  std::vector<TComponent*> FCreated;  // the root first
  std::vector<int> FCreatedLines;
  std::vector<TFixup> FFixups;
  int FLoadingLine = 1;
};

}  // namespace

// ---------------------------------------------------------------------------------------

void SetFormTreeHooks(const TFormTreeHooks& Hooks) {
  TFilerRegistry& r = FilerRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // Replaces all hooks together. A writer that is already running keeps the copy it took when it
  // was constructed.
  r.Tree = Hooks;
}

void RegisterBinaryProperty(TClass AClass, const std::string& Name, const TBinaryProperty& Accessors) {
  TFilerRegistry& r = FilerRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // Registering the same class and name again replaces the accessors, so there is at most one
  // entry per pair. An equal name on an ancestor class is a separate entry and stays.
  for (auto& b : r.Binaries)
    if (b.Class == AClass && SameName(b.Name, Name)) {
      b.Accessors = Accessors;
      return;
    }
  r.Binaries.push_back({AClass, Name, Accessors});
}

std::string ComponentToText(TComponent* Root) {
  std::string out;
  TFormWriter(out, Root).Write();
  return out;
}

void WriteComponent(TStream& Stream, TComponent* Root) {
  // The text is complete before the first byte is written, so an exception from a property getter
  // leaves the stream untouched.
  std::string text = ComponentToText(Root);
  std::size_t done = 0;
  while (done < text.size()) {
    // The count passed to the stream is a signed 32-bit number, so long text goes out in pieces of
    // at most 1 GiB; 2.5 GiB takes three calls.
    auto n = static_cast<int32_t>(std::min<std::size_t>(text.size() - done, 1u << 30));
    Stream.WriteBuffer(text.data() + done, n);
    done += static_cast<std::size_t>(n);
  }
}

// With a Root the text is read into that object and the same pointer is returned. With null a new
// root of the class named in the text is created under Owner.
TComponent* TextToComponent(std::string_view Text, TComponent* Root, TComponent* Owner) {
  return TFormReader(Text, Root, Owner).Read();
}

TComponent* ReadComponent(TStream& Stream, TComponent* Root, TComponent* Owner) {
  std::string text;
  char buf[64 * 1024];
  // Reads up to the end of the stream, not to the end of the form. Data following the form in the
  // same stream would be taken as part of the text and refused by the parser.
  for (;;) {
    int32_t n = Stream.Read(buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return TextToComponent(text, Root, Owner);
}

void WriteComponentFile(const std::string& FileName, TComponent* Root) {
  // The text is an argument, so it is finished before the file function is entered; a failure
  // while gathering the properties happens before the file is touched.
  FileSys::AtomicWriteFile(FileName, ComponentToText(Root));
}

TComponent* ReadComponentFile(const std::string& FileName, TComponent* Root, TComponent* Owner) {
  // The stream stays open until the components are fully loaded, and its share mode denies writing
  // to others for that time.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return ReadComponent(stream, Root, Owner);
}

}  // namespace vexa::Classes
