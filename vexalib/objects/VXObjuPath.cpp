// VXObjuPath.cpp: object paths: ParsePathStep, TVXObj::FindByVXObjPath matching the
// steps against the tree, and the keeper of open file objects.
#include <algorithm>
#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/internal/VXObjuImpl.h"

namespace vexa::VXObju {

using namespace VXRecTyp;
using namespace Impl;

// ---------------------------------------------------------------------------------------
// Parsing a step

TPathStep ParsePathStep(std::string_view Path) {
  TPathStep step;
  auto fail = [&step](int Code, std::string_view At) {
    step.Error = Code;
    step.ErrorText = At;
    return step;
  };
  std::size_t i = 0;
  // A colon marks a record id only if it comes before any "=", dot or quote. For R:F="a.b".C the
  // parts are record id R, field F, value a.b and rest C; the quotes keep the inner dot from
  // ending the step.
  std::size_t stop = Path.find_first_of(":=.\"");
  if (stop != std::string_view::npos && Path[stop] == ':') {
    step.HasRecID = true;
    step.RecID = Path.substr(0, stop);
    i = stop + 1;
  }
  // The same rule holds for "=": in a.b=c the dot comes first, so the value is a and b=c is left
  // for the next step.
  stop = Path.find_first_of("=.\"", i);
  if (stop != std::string_view::npos && Path[stop] == '=') {
    step.HasField = true;
    step.Field = Path.substr(i, stop - i);
    i = stop + 1;
  }
  if (i < Path.size() && Path[i] == '"') {
    const std::size_t close = Path.find('"', i + 1);
    if (close == std::string_view::npos) return fail(erPathStep, Path.substr(i));
    step.Value = Path.substr(i + 1, close - i - 1);
    const std::size_t after = close + 1;
    if (after < Path.size()) {
      // After the closing quote only a dot or the end of the path is allowed.
      if (Path[after] != '.') return fail(erPathStep, Path.substr(after));
      step.Rest = Path.substr(after + 1);
    }
  } else {
    const std::size_t dot = Path.find('.', i);
    step.Value = Path.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
    // A quote is accepted only at the start of a value; one further inside is a syntax error.
    if (step.Value.find('"') != std::string_view::npos) return fail(erPathSyntax, Path.substr(i));
    if (dot != std::string_view::npos) step.Rest = Path.substr(dot + 1);
  }
  // A step without a value of its own takes the rest as its value.
  if (step.Value.empty()) {
    // In R:.C the value before the dot is empty, so C becomes the value. The rest is taken whole:
    // R:.C.D compares with "C.D" and leaves no further step.
    step.Value = step.Rest;
    step.Rest = std::string_view();
  }
  return step;
}

// ---------------------------------------------------------------------------------------
// Matching against the tree

bool TVXObj::FindInChildren(const std::string& Path, int Opt, TVXObj*& Obj) {
  // The search goes depth first in child order and stops at the first match. Obj is written only
  // on a match, so callers must test the result.
  for (std::size_t i = 0; i < Kids().size(); ++i)
    if (Kids()[i]->FindByVXObjPath(Path, Opt, Obj)) return true;
  return false;
}

bool TVXObj::FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj) {
  if (!Path.empty() && Path[0] == '/') {
    TVXObj* top = GetRootObj();
    // The path is passed on with its slash, and the root then strips it. A lone "/" gives the root
    // itself.
    if (top != this) return top->FindByVXObjPath(Path, Opt, Obj);
    // At the top, the rest names an object at or below it.
    if (Path.size() == 1) {
      Obj = this;
      return true;
    }
    return FindByVXObjPath(Path.substr(1), Opt, Obj);
  }
  if (Path.size() > 1 && Path[0] == '.' && Path[1] == '.') {
    TVXObj* owner = GetOwnerObj();
    if (!owner) RaiseError(erBaseCreateObj, Path);
    if (Path.size() == 2) {
      Obj = owner;
      return true;
    }
    // The rest follows the two dots directly, so "...." climbs two levels. A slash after the dots
    // would restart from the root.
    return owner->FindByVXObjPath(Path.substr(2), Opt, Obj);
  }
  return MatchObjPath(Path, Opt, Obj);
}

bool TVXObj::MatchObjPath(const std::string& PathText, int Opt, TVXObj*& Obj) {
  const TPathStep step = ParsePathStep(PathText);
  if (step.Error != 0) RaiseError(step.Error, std::string(step.ErrorText));

  // The text a step compares: the component name for "Name", else the field's user value.
  auto text = [this](std::string_view FieldName) -> std::string {
    if (FieldName == "Name") return Name();
    if (FDesc)
      for (int k = 0; k < FDesc->GetFieldCount(); ++k)
        if (FDesc->GetField(k)->IsFldName(FieldName)) return GetFieldUsrValue(k);
    // A field name the object doesn't have raises an error instead of counting as a mismatch.
    RaiseError(erUnknownField, std::string(FieldName));
  };
  auto efName = [this]() { return FDesc ? FDesc->GetEfNameProp() : std::string("Name"); };

  if (step.HasRecID) {
    // An object with another record id passes the unchanged path down to its children, so the step
    // can match at any depth.
    if (step.RecID != VXRecIDToStrStrip(GetRecID())) return FindInChildren(PathText, Opt, Obj);
    if (!step.Value.empty()) {
      const std::string field = step.HasField ? std::string(step.Field) : efName();
      // Once the record id matches, a different value ends the search in this branch without
      // trying the children. With no value, as in "R:", the record id alone is enough.
      if (text(field) != step.Value) return false;
    }
  } else if (step.HasField) {
    // A field step without a record id must match this very object; its children aren't searched
    // for it.
    if (text(step.Field) != step.Value) return false;
  } else {
    if (step.Value.empty()) return FindInChildren(PathText, Opt, Obj);
    // A plain value is compared with the object's naming property and, on a mismatch, looked for
    // further down.
    if (text(efName()) != step.Value) return FindInChildren(PathText, Opt, Obj);
  }
  if (step.Rest.empty()) {
    Obj = this;
    return true;
  }
  // The rest starts at the children, under the same rules. For A.B, B may thus lie several levels
  // below A.
  return FindInChildren(std::string(step.Rest), Opt, Obj);
}

// ---------------------------------------------------------------------------------------
// TVXFKeeper

int TVXFKeeper::CheckIn(TVXObj* Obj) {
  auto it = std::find(FItems.begin(), FItems.end(), Obj);
  // Checking in twice adds nothing and returns the existing index. An index holds only until an
  // earlier object is checked out, since that shifts the later ones.
  if (it != FItems.end()) return static_cast<int>(it - FItems.begin());
  FItems.push_back(Obj);
  return Count() - 1;
}

void TVXFKeeper::CheckOut(TVXObj* Obj) noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), Obj);
  // An object that isn't in the list is ignored. Erasing drops only the pointer; the object itself
  // isn't freed.
  if (it != FItems.end()) FItems.erase(it);
}

bool TVXFKeeper::FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj) {
  // The loop runs over a copy, so objects checked in or out during the search don't disturb it.
  // Objects are tried in the order they were checked in.
  const std::vector<TVXObj*> items = FItems;
  for (TVXObj* o : items)
    if (o->FindByVXObjPath(Path, Opt, Obj)) return true;
  return false;
}

TVXObj* TVXFKeeper::Items(int i) const {
  if (i < 0 || i >= Count()) throw SysUtils::EListError("List index out of bounds (" + std::to_string(i) + ")");
  return FItems[static_cast<std::size_t>(i)];
}

TVXFKeeper* VXFKeeper() {
  // Lives as long as the process (objects may check out while statics go away).
  if (!GKeeper) GKeeper = TVXFKeeper::Create();
  return GKeeper;
}

}  // namespace vexa::VXObju
