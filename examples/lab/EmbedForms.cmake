# Writes OUT, a C++ source holding the text of each form file FORMS_DIR/*.dfm and
# REPORTS_DIR/*.dfm as LabFormText(Name), Name being the file's name without ".dfm". Form files are ASCII (the
# component stream writes every other byte as #nnn), so a raw string literal holds them.
file(GLOB FORMS ${FORMS_DIR}/*.dfm ${REPORTS_DIR}/*.dfm)
list(SORT FORMS)
set(_body "")
foreach(f ${FORMS})
  get_filename_component(_name ${f} NAME_WE)
  file(READ ${f} _text)
  string(APPEND _body "    {\"${_name}\", R\"vxdfm(${_text})vxdfm\"},\n")
endforeach()
file(WRITE ${OUT}.new "// Generated from examples/lab/forms/*.dfm and reports/*.dfm by EmbedForms.cmake; do not edit.
#include <string>
#include <string_view>

#include \"examples/lab/LabForms.h\"
#include \"vexalib/platform/Filer.h\"

namespace vexa::LabForms {

namespace {
struct TFormText {
  const char* Name;
  const char* Text;
};
const TFormText FormTexts[] = {
${_body}    {nullptr, nullptr}};
}  // namespace

std::string_view LabFormText(const std::string& Name) {
  for (const TFormText* f = FormTexts; f->Name; ++f)
    if (Name == f->Name) return f->Text;
  throw Classes::EFilerError(\"no form file \" + Name + \".dfm\");
}

}  // namespace vexa::LabForms
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
