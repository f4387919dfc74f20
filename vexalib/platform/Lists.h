// Lists: the pointer list TList and the string lists TStrings / TStringList.
//
// Indices are 0-based and -1 means "not found", as in the class library. Index errors
// raise EListError (TList) or EStringListError (string lists) "List index out of bounds
// (N)". A list never owns the pointers or objects it holds.
//
// Text of a string list has one line per item, each ended by "\n"; setting it, and
// loading a file or stream, accepts "\r\n", "\n" and "\r" as line ends. Unless
// CaseSensitive is set, a string list compares its items ignoring ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/System.h"

namespace vexa::Classes {

class TStream;

// <0, 0, >0 as Item1 sorts before, with, after Item2.
using TListSortCompare = int (*)(void* Item1, void* Item2);

class TList : public System::TObject {
  VX_CLASS(TList, System::TObject);

 public:
  TList() = default;
  ~TList() override;

  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  // Removes the first occurrence of Item; returns its former index or -1.
  int Remove(void* Item);
  // Removes the first occurrence of Item and returns it, or null when it is not there.
  void* Extract(void* Item);
  int IndexOf(const void* Item) const noexcept;
  void Exchange(int Index1, int Index2);
  // Takes the item at CurIndex out and puts it in at NewIndex.
  void Move(int CurIndex, int NewIndex);
  // Removes every null item.
  void Pack();
  // Stable: equal items keep their order.
  void Sort(TListSortCompare Compare);
  void Clear() noexcept;
  // Grows the capacity when the list is full; returns the list.
  TList* Expand();

  void* Get(int Index) const;
  void Put(int Index, void* Item);
  void* Items(int Index) const { return Get(Index); }
  void* operator[](int Index) const { return Get(Index); }
  void*& operator[](int Index);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }

  int Count() const noexcept { return static_cast<int>(FList.size()); }
  // A larger count adds null items; a smaller one drops the items beyond it.
  void SetCount(int NewCount);
  int Capacity() const noexcept { return FCapacity; }
  // Raises EListError "List capacity out of bounds (N)" below Count.
  void SetCapacity(int NewCapacity);
  // The items in order (valid until the list changes).
  void* const* List() const noexcept { return FList.data(); }

 private:
  void Grow();
  [[noreturn]] static void IndexError(int Index);

  std::vector<void*> FList;
  int FCapacity = 0;
};

VX_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)

// An abstract list of strings, each with an associated object. Descendants provide
// storage through Get, GetCount, GetObject, Put, PutObject, InsertObject, Delete and
// Clear.
class TStrings : public TPersistent {
  VX_CLASS(TStrings, TPersistent);

 public:
  ~TStrings() override;

  int Count() const { return GetCount(); }
  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  std::string operator[](int Index) const { return Get(Index); }
  System::TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, System::TObject* AObject) { PutObject(Index, AObject); }

  // Adds S; returns its index.
  int Add(const std::string& S) { return AddObject(S, nullptr); }
  virtual int AddObject(const std::string& S, System::TObject* AObject);
  void Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }
  virtual void InsertObject(int Index, const std::string& S, System::TObject* AObject) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  // Adds every item of Strings with its object.
  void AddStrings(const TStrings& Strings);
  // Replaces the items (and objects) by those of Source.
  void Assign(const TStrings& Source);
  // As Assign(const TStrings&) for a TStrings source; otherwise the assignment error.
  void Assign(TPersistent* Source) override;
  // Same items in the same order, compared exactly; objects are not compared.
  bool Equals(const TStrings& Strings) const;
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);

  // The index of the first item equal to S (as CompareStrings says), or -1.
  virtual int IndexOf(const std::string& S) const;
  // The index of the first item "Name=..." whose name equals Name, or -1.
  int IndexOfName(const std::string& Name) const;
  int IndexOfObject(const System::TObject* AObject) const;

  // Groups changes: OnChanging fires at the first BeginUpdate, OnChange at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  // The lines, each ended by "\n".
  std::string Text() const { return GetTextStr(); }
  // Replaces the items by the lines of Value; a line end after the last line adds no item.
  void SetText(std::string_view Value) { SetTextStr(Value); }
  // The items as delimited text with ',' and '"' (see DelimitedText).
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);
  // The items separated by Delimiter; an item that holds a blank, a control character,
  // the delimiter or the quote character is quoted, quote characters doubled. A single
  // empty item is written as two quote characters.
  std::string DelimitedText() const;
  // Replaces the items; outside quotes, blanks separate items as the delimiter does.
  void SetDelimitedText(std::string_view Value);
  char Delimiter() const noexcept { return FDelimiter; }
  void SetDelimiter(char Value) noexcept { FDelimiter = Value; }
  char QuoteChar() const noexcept { return FQuoteChar; }
  void SetQuoteChar(char Value) noexcept { FQuoteChar = Value; }
  char NameValueSeparator() const noexcept { return FNameValueSeparator; }
  void SetNameValueSeparator(char Value) noexcept { FNameValueSeparator = Value; }

  // The part before the first separator ("" when the item has none).
  std::string Names(int Index) const;
  // The value of the first item named Name, or "".
  std::string Values(const std::string& Name) const;
  // Sets the value of the item named Name (adding it when missing); "" deletes the item.
  void SetValues(const std::string& Name, const std::string& Value);
  // The part after the first separator ("" when the item has none).
  std::string ValueFromIndex(int Index) const;
  // Keeps the item's name; "" deletes the item. Index -1 adds a new item.
  void SetValueFromIndex(int Index, const std::string& Value);

  // Replaces the items by the lines of the rest of Stream (from its position).
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream) const;
  void LoadFromFile(const std::string& FileName);
  // Replaces the file atomically: either the old file or the complete new one.
  void SaveToFile(const std::string& FileName) const;

 protected:
  TStrings() = default;

  virtual std::string Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual System::TObject* GetObject(int Index) const = 0;
  virtual void Put(int Index, const std::string& S) = 0;
  virtual void PutObject(int Index, System::TObject* AObject) = 0;
  virtual std::string GetTextStr() const;
  virtual void SetTextStr(std::string_view Value);
  // Runs when the first BeginUpdate starts and the last EndUpdate ends a group.
  virtual void SetUpdateState(bool /*Updating*/) {}
  // <0, 0, >0; the default ignores ASCII case.
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
  int UpdateCount() const noexcept { return FUpdateCount; }

 private:
  std::string JoinDelimited(char Delim, char Quote) const;
  void SplitDelimited(std::string_view Value, char Delim, char Quote);

  int FUpdateCount = 0;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
};

class TStringList;
// <0, 0, >0 as the item at Index1 sorts before, with, after the item at Index2. The list
// does not change while it sorts.
using TStringListSortCompare = int (*)(TStringList* List, int Index1, int Index2);

// A string list in memory, optionally kept sorted.
class TStringList : public TStrings {
  VX_CLASS(TStringList, TStrings);

 public:
  TStringList() = default;
  ~TStringList() override;

  // On a sorted list: inserts in order; an item already present is, by Duplicates,
  // not added again (its index is returned, its object kept), added, or refused with
  // EStringListError "String list does not allow duplicates".
  int AddObject(const std::string& S, System::TObject* AObject) override;
  // Raises EStringListError "Operation not allowed on sorted list" on a sorted list.
  void InsertObject(int Index, const std::string& S, System::TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  // Raises EStringListError "Operation not allowed on sorted list" on a sorted list.
  void Move(int CurIndex, int NewIndex) override;
  int IndexOf(const std::string& S) const override;

  // Binary search of a sorted list: true when S is there; Index is where S is, or where
  // it would be inserted (before any equal items).
  bool Find(const std::string& S, int& Index) const;
  // Stable.
  virtual void Sort();
  // Stable; raises EStringListError on a sorted list.
  virtual void CustomSort(TStringListSortCompare Compare);

  bool Sorted() const noexcept { return FSorted; }
  // Sorting a list sorts its items at once.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const noexcept { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) noexcept { FDuplicates = Value; }
  bool CaseSensitive() const noexcept { return FCaseSensitive; }
  // A sorted list sorts itself again by the new comparison.
  void SetCaseSensitive(bool Value);

  System::TNotifyEvent OnChange;
  System::TNotifyEvent OnChanging;

 protected:
  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  System::TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, System::TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const std::string& S1, const std::string& S2) const override;
  virtual void Changed();
  virtual void Changing();

 private:
  struct TStringItem {
    std::string FString;
    System::TObject* FObject = nullptr;
  };

  void CheckIndex(int Index) const;
  void InsertItem(int Index, const std::string& S, System::TObject* AObject);
  void SortBy(TStringListSortCompare Compare);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace vexa::Classes
