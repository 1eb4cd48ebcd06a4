// The platform's XML parser (XmlLite) walking PaiPai's answer by position: an independent reader
// the client's own answer reader is compared with under Wine. Like the client, it converts a
// document declared as GBK to UTF-8 first (XmlLite reads GBK only where the system's language
// support has it).
#include "tests/search/xmllite_answer_reader.h"

#include <objbase.h>
#include <shlwapi.h>
#include <windows.h>
#include <wrl/client.h>
#include <xmllite.h>

#include <cctype>

#include "util/gbk.h"

namespace qinghe {

namespace {

using Microsoft::WRL::ComPtr;

// Positions inside the document: the item list is child 4 of the root; the item fields are
// children of an item.
constexpr int kItemListPosition = 4;
enum Depth { kRootDepth = 0, kItemListDepth = 1, kItemDepth = 2, kFieldDepth = 3 };

// xmllite.dll has no import library in MinGW; the one entry point is looked up at run time.
using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderFunction XmlReaderFactory() {
    static CreateXmlReaderFunction factory = [] {
        HMODULE module = LoadLibraryW(L"xmllite.dll");
        return module ? reinterpret_cast<CreateXmlReaderFunction>(
                            reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")))
                      : nullptr;
    }();
    return factory;
}

// XmlLite reads UTF-8 and UTF-16 everywhere, but GBK only where the system's language support
// provides it. A document declared as GBK (or its aliases) is therefore converted to UTF-8 first.
std::string InUtf8(std::string_view bytes) {
    std::string_view head = bytes.substr(0, bytes.find("?>"));
    if (!head.starts_with("<?xml")) return std::string(bytes);
    size_t key = head.find("encoding=");
    if (key == std::string_view::npos || key + 10 > head.size()) return std::string(bytes);
    char quote = head[key + 9];
    size_t valueStart = key + 10;
    size_t valueEnd = head.find(quote, valueStart);
    if (valueEnd == std::string_view::npos) return std::string(bytes);
    std::string name(head.substr(valueStart, valueEnd - valueStart));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "gbk" && name != "gb2312" && name != "gb18030" && name != "cp936")
        return std::string(bytes);
    std::string utf8(bytes.substr(0, valueStart));
    utf8 += "utf-8";
    utf8 += GbkToUtf8(bytes.substr(valueEnd));
    return utf8;
}

void StoreField(PaipaiItemTexts& item, int position, std::wstring&& text) {
    if (std::string* field = UsedChildText(item, position)) *field = WideToUtf8(text);
}

// Walks the element tree as a stream, keeping the child position of each open element.
class AnswerWalker {
  public:
    AnswerWalker(IXmlReader* reader, size_t documentBytes)
        : reader_(reader), nodeLimit_(documentBytes + 2) {}

    std::vector<PaipaiItemTexts> Walk() {
        XmlNodeType type;
        HRESULT status;
        size_t nodes = 0;
        while ((status = reader_->Read(&type)) == S_OK) {
            // Every node takes at least one byte of the document. Some XmlLite versions (Wine's)
            // report the text at the end of a cut-off document again and again instead of an
            // error; more nodes than bytes means the reader is stuck, and the document is broken.
            if (++nodes > nodeLimit_) return {};
            if (type == XmlNodeType_Element)
                OnElementStart();
            else if (type == XmlNodeType_EndElement)
                OnElementEnd();
            else if ((type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
                      type == XmlNodeType_Whitespace) &&
                     InsideField())
                AppendText();
        }
        if (status != S_FALSE || rootChildren_ < kItemListPosition) return {};
        return std::move(items_);
    }

  private:
    bool InsideItemList() const {
        return path_.size() > kItemListDepth && path_[kItemListDepth] == kItemListPosition;
    }
    bool InsideField() const { return InsideItemList() && path_.size() > kFieldDepth; }

    void OnElementStart() {
        // Position of this element among its siblings.
        if (siblingCounts_.size() <= path_.size()) siblingCounts_.resize(path_.size() + 1, 0);
        int position = ++siblingCounts_[path_.size()];
        path_.push_back(position);
        if (siblingCounts_.size() <= path_.size()) siblingCounts_.resize(path_.size() + 1, 0);
        siblingCounts_[path_.size()] = 0;

        if (path_.size() == kItemListDepth + 1) ++rootChildren_;
        if (InsideItemList() && path_.size() == kItemDepth + 1) items_.emplace_back();
        if (InsideField() && path_.size() == kFieldDepth + 1) fieldText_.clear();
        if (reader_->IsEmptyElement()) OnElementEnd();
    }

    void OnElementEnd() {
        if (path_.empty()) return;
        if (InsideField() && path_.size() == kFieldDepth + 1)
            StoreField(items_.back(), path_.back(), std::move(fieldText_));
        path_.pop_back();
    }

    void AppendText() {
        const wchar_t* value = nullptr;
        UINT length = 0;
        if (SUCCEEDED(reader_->GetValue(&value, &length))) fieldText_.append(value, length);
    }

    IXmlReader* reader_;
    size_t nodeLimit_;
    std::vector<int> path_;           // child positions from the root down to the open element
    std::vector<int> siblingCounts_;  // per depth: child elements seen so far under the open parent
    int rootChildren_ = 0;
    std::vector<PaipaiItemTexts> items_;
    std::wstring fieldText_;
};
}  // namespace

std::vector<PaipaiItemTexts> ReadAnswerWithXmlLite(std::string_view bytes) {
    CreateXmlReaderFunction createReader = XmlReaderFactory();
    if (bytes.empty() || !createReader) return {};

    std::string document = InUtf8(bytes);
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()),
                                    static_cast<UINT>(document.size())));
    ComPtr<IXmlReader> reader;
    if (!stream || FAILED(createReader(__uuidof(IXmlReader),
                                       reinterpret_cast<void**>(reader.GetAddressOf()), nullptr)))
        return {};
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(reader->SetInput(stream.Get()))) return {};
    return AnswerWalker(reader.Get(), document.size()).Walk();
}

}  // namespace qinghe
