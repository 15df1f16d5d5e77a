// The damaged-file notice in each language the product ships.
#include "report/damaged_file_notice.h"

#include "common/wstr.h"

namespace norvale {
namespace {

// Every row points at this one caption, so only the message changes with the language.
constexpr wchar_t kCaption[] = L"Norvale Vanta Security";

// The first row is the fallback for every other language code.
const DamagedFileTexts kTexts[] = {
    {{L"en", nullptr},
     L"Norvale Vanta Security files have been damaged. \nPlease reinstall Norvale Vanta Security "
     L"and scan for viruses. \nDamaged documents: ",
     kCaption},
    {{L"zh-cn", L"chs"},
     L"Norvale Vanta Security 文件已损坏。\n请重新安装 Norvale Vanta Security 并查杀病毒。\n"
     L"已损坏的文件：",
     kCaption},
    {{L"zh-tw", L"cht"},
     L"Norvale Vanta Security 檔案已損毀。\n請重新安裝 Norvale Vanta Security 並掃描病毒。\n"
     L"已損毀的檔案：",
     kCaption},
    {{L"ru", L"rus"},
     L"Файлы Norvale Vanta Security повреждены. \nПереустановите Norvale Vanta Security и "
     L"проверьте компьютер на вирусы. \nПовреждённые файлы: ",
     kCaption},
    {{L"tr", L"trk"},
     L"Norvale Vanta Security dosyaları hasar görmüş. \nLütfen Norvale Vanta Security'yi yeniden "
     L"yükleyin ve virüs taraması yapın. \nHasarlı dosyalar: ",
     kCaption},
    {{L"es", L"es-419"},
     L"Los archivos de Norvale Vanta Security están dañados. \nVuelva a instalar Norvale Vanta "
     L"Security y busque virus. \nArchivos dañados: ",
     kCaption},
    {{L"pt", L"pt-br"},
     L"Os arquivos do Norvale Vanta Security foram danificados. \nReinstale o Norvale Vanta "
     L"Security e verifique se há vírus. \nArquivos danificados: ",
     kCaption},
    {{L"vi", nullptr},
     L"Các tệp của Norvale Vanta Security đã bị hỏng. \nVui lòng cài đặt lại Norvale Vanta "
     L"Security và quét vi-rút. \nTệp bị hỏng: ",
     kCaption},
    {{L"hi", nullptr},
     L"Norvale Vanta Security की फ़ाइलें क्षतिग्रस्त हो गई हैं। \nकृपया Norvale Vanta Security "
     L"को फिर से इंस्टॉल करें और वायरस के लिए स्कैन करें। \nक्षतिग्रस्त फ़ाइलें: ",
     kCaption},
};

}  // namespace

// Rows are searched in table order, and within a row both codes are tried with case ignored. For
// example, "CHS" matches "chs" in the second row and returns the Simplified Chinese texts.
const DamagedFileTexts& DamagedFileNoticeTexts(const std::wstring& language) {
  for (const auto& texts : kTexts) {
    // A row with only one code holds nullptr in its second slot, and the null check skips it.
    for (const wchar_t* code : texts.languages) {
      if (code && EqualsNoCase(language, code)) return texts;
    }
  }
  // Any code that matches nothing ends here. For example, "fr" or an empty code gets the English
  // first row.
  return kTexts[0];
}

}  // namespace norvale
