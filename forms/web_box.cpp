/*
 * A box keeps a WebBoxState in GWLP_USERDATA. On first being shown or painted, it either activates
 * the platform browser control in place through HostedBrowser and BrowserSite, or, when that
 * cannot be made, shows a SysLink that opens the address outside. The WebBox methods read and
 * change that state: Navigate stores the address and forwards it to whichever exists, and Address
 * prefers the browser's current page. The browser is released at WM_DESTROY, before the state is
 * deleted at WM_NCDESTROY.
 */
#include "forms/web_box.h"

#include <commctrl.h>
#include <exdisp.h>
#include <oleidl.h>
#include <wrl/client.h>

#include <memory>

#include "forms/control_class.h"
#include "util/win/open_address.h"

namespace qinghe::forms {

namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kClassName[] = L"QingheWebBox";
// Gap in pixels between the box's client edge and the fallback link on every side.
constexpr int kLinkMargin = 8;
// CLSID_HTMLDocument, the system's HTML engine (MinGW's uuid library does not carry it).
constexpr CLSID kHtmlDocumentClass = {
    0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// A BSTR owned for the length of one call.
class OwnedBstr {
  public:
    OwnedBstr() = default;
    explicit OwnedBstr(std::wstring_view text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    ~OwnedBstr() { SysFreeString(text_); }
    BSTR Get() const { return text_; }
    BSTR* Out() { return &text_; }
    // The length comes from SysStringLen, so embedded NULs are kept; a null BSTR reads as empty.
    std::wstring Text() const { return text_ ? std::wstring(text_, SysStringLen(text_)) : L""; }

  private:
    BSTR text_ = nullptr;
};

// The container side the browser control talks to: a client site that lets it activate in place
// inside the box window, and a frame with nothing to offer (no menus, toolbars or status line).
class BrowserSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
  public:
    explicit BrowserSite(HWND box) : box_(box) {}

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // Each interface pointer is cast from its own base, so the caller gets the vtable matching
        // the IID it asked for; IOleWindow and IOleInPlaceUIWindow are answered through the bases
        // that derive from them.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *object = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *object = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *object = static_cast<IOleInPlaceFrame*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = InterlockedDecrement(&references_);
        // The object deletes itself at zero. It starts at 1 for HostedBrowser's ComPtr, which
        // Attach adopts without adding another reference.
        if (left == 0) delete this;
        return left;
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (shared by the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = box_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // The frame returned is this object, with a reference added for the caller. There is no
    // separate document window, and the browser is placed over and clipped to the box's whole
    // client area. hwndFrame is the top-level window.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                  LPRECT position, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO info) override {
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *document = nullptr;
        GetClientRect(box_, position);
        GetClientRect(box_, clip);
        info->fMDIApp = FALSE;
        info->hwndFrame = GetAncestor(box_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  private:
    ~BrowserSite() = default;
    LONG references_ = 1;
    HWND box_;
};

// The platform's browser control, in-place active inside the box for as long as this lives.
class HostedBrowser {
  public:
    static std::unique_ptr<HostedBrowser> Create(HWND box) {
        // The browser control shows pages with the system's HTML engine; without that engine it
        // would create fine and then stay blank.
        ComPtr<IUnknown> htmlEngine;
        if (FAILED(CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&htmlEngine))))
            return nullptr;
        // Only the engine's presence is tested; the instance is released at once.
        htmlEngine.Reset();

        auto hosted = std::unique_ptr<HostedBrowser>(new HostedBrowser);
        // The site is attached before the control is made, so a failure below still releases it
        // when `hosted` is destroyed. The destructor skips teardown while object_ is null.
        hosted->site_.Attach(new BrowserSite(box));
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&hosted->object_))) ||
            FAILED(hosted->object_->SetClientSite(hosted->site_.Get())))
            return nullptr;
        RECT client{};
        GetClientRect(box, &client);
        // OLEIVERB_INPLACEACTIVATE shows the control in the box's client rectangle; IWebBrowser2
        // is then queried from the same object for navigation.
        if (FAILED(hosted->object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, hosted->site_.Get(),
                                           0, box, &client)) ||
            FAILED(hosted->object_.As(&hosted->browser_)))
            return nullptr;
        hosted->browser_->put_Silent(VARIANT_TRUE);  // no script-error dialogs over the client
        return hosted;
    }

    // Teardown leaves in-place activation, closes without saving, then drops the control's
    // reference to the site, so the site can reach zero once site_ lets go.
    ~HostedBrowser() {
        if (!object_) return;
        ComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(object_.As(&inPlace))) inPlace->InPlaceDeactivate();
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }

    void Resize(const RECT& area) {
        ComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(object_.As(&inPlace))) inPlace->SetObjectRects(&area, &area);
    }

    void Navigate(std::wstring_view address) {
        OwnedBstr url(address);
        // An empty VARIANT fills each optional argument: no flags, target frame, post data or
        // headers.
        VARIANT empty;
        VariantInit(&empty);
        browser_->Navigate(url.Get(), &empty, &empty, &empty, &empty);
    }

    std::wstring Location() const {
        OwnedBstr location;
        // On failure this is empty, and Address then falls back to the stored address.
        if (FAILED(browser_->get_LocationURL(location.Out()))) return {};
        return location.Text();
    }

  private:
    HostedBrowser() = default;
    ComPtr<BrowserSite> site_;
    ComPtr<IOleObject> object_;
    ComPtr<IWebBrowser2> browser_;
};

// A box makes its browser (or its link) when it is first shown: the boxes stand on pages the
// member may never open, and a browser costs the start far more than the rest of its window.
// Until then it keeps what it was given.
struct WebBoxState {
    std::wstring address;
    std::wstring linkText;  // what the link reads
    HFONT font = nullptr;
    bool opened = false;
    std::unique_ptr<HostedBrowser> browser;
    // The SysLink child, made only when the browser could not be; the box is its parent.
    HWND link = nullptr;
};

WebBoxState* StateOf(HWND box) {
    return reinterpret_cast<WebBoxState*>(GetWindowLongPtrW(box, GWLP_USERDATA));
}

RECT LinkArea(HWND box) {
    RECT area{};
    GetClientRect(box, &area);
    // A 300×120 client area gives the link 284×104 at (8, 8).
    InflateRect(&area, -kLinkMargin, -kLinkMargin);
    return area;
}

void CreateLink(HWND box, WebBoxState& state) {
    RECT area = LinkArea(box);
    state.link = CreateWindowExW(0, WC_LINK, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, area.left,
                                 area.top, area.right - area.left, area.bottom - area.top, box,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
}

// SysLink reads "<" as the start of markup; a link's text never needs one shown.
std::wstring LinkMarkup(const std::wstring& text) {
    std::wstring shown;
    // Dropping both angle brackets keeps text such as "a<b>c" from being read as a tag; it shows
    // "abc".
    for (wchar_t c : text)
        if (c != L'<' && c != L'>') shown += c;
    return L"<a>" + shown + L"</a>";
}

void Open(HWND box, WebBoxState& state) {
    if (state.opened) return;
    // Marked before the attempt, so a failure that falls back to the link is not repeated by later
    // paints or shows.
    state.opened = true;
    state.browser = HostedBrowser::Create(box);
    if (state.browser) {
        // An address stored before the box opened is loaded now.
        if (!state.address.empty()) state.browser->Navigate(state.address);
        return;
    }
    CreateLink(box, state);
    // The font stored by an earlier WM_SETFONT reaches the link now, since the link did not exist
    // then.
    if (state.font) SendMessageW(state.link, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), 0);
    SetWindowTextW(state.link, LinkMarkup(state.linkText).c_str());
}

LRESULT CALLBACK WebBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state is read before the switch; at WM_NCCREATE it is still null and is only set there.
    WebBoxState* state = StateOf(box);
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new WebBoxState));
            break;
        case WM_SHOWWINDOW:
            // A box is made visible as it is created, before its window and page are shown.
            if (wParam && IsWindowVisible(GetParent(box))) Open(box, *state);
            break;
        case WM_PAINT:  // shown with its window: a box is not told when its parent shows
            Open(box, *state);
            // Falls through to DefWindowProcW, which validates the update region and erases with
            // the class brush; the box paints nothing of its own.
            break;
        case WM_DESTROY:
            // The browser goes at WM_DESTROY, while the box window still exists for the control to
            // leave in place.
            state->browser.reset();
            break;
        case WM_NCDESTROY:
            delete state;
            SetWindowLongPtrW(box, GWLP_USERDATA, 0);
            break;
        case WM_SIZE:
            if (state->browser) {
                RECT client{};
                GetClientRect(box, &client);
                state->browser->Resize(client);
            } else if (state->link) {
                RECT area = LinkArea(box);
                MoveWindow(state->link, area.left, area.top, area.right - area.left,
                           area.bottom - area.top, TRUE);
            }
            return 0;
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (state->link) SendMessageW(state->link, WM_SETFONT, wParam, lParam);
            return 0;
        case WM_CTLCOLORSTATIC:
            // The link is drawn on the window colour, matching the class background brush.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->hwndFrom == state->link &&
                (header->code == NM_CLICK || header->code == NM_RETURN)) {
                // The stored address is opened, not the link's text, which may be a description.
                OpenAddress(state->address);
                return 0;
            }
            break;
        }
    }
    return DefWindowProcW(box, message, wParam, lParam);
}

}  // namespace

HWND CreateWebBox(HWND parent, int id, const Bounds& bounds) {
    // The class brush is the window colour, which shows behind the link and before the box opens.
    RegisterWindowClassOnce<WebBoxProc>(kClassName, GetSysColorBrush(COLOR_WINDOW));
    return CreateChildWindow(kClassName, L"", WS_VISIBLE | WS_CLIPCHILDREN, 0, bounds, parent, id);
}

void WebBox::Navigate(std::wstring_view address, std::optional<std::wstring_view> description) {
    WebBoxState* state = StateOf(box_);
    if (!state) return;
    state->address.assign(address);
    state->linkText = description ? std::wstring(*description) : state->address;
    // Before the box opens neither exists, and Open uses the stored address.
    if (state->browser)
        state->browser->Navigate(address);
    else if (state->link)
        SetWindowTextW(state->link, LinkMarkup(state->linkText).c_str());
}

std::wstring WebBox::Address() const {
    WebBoxState* state = StateOf(box_);
    if (!state) return {};
    if (state->browser) {
        std::wstring location = state->browser->Location();
        // The browser's location follows clicks inside the page; an empty one falls back to the
        // last address given.
        if (!location.empty()) return location;
    }
    return state->address;
}

bool WebBox::ShowsPages() const {
    WebBoxState* state = StateOf(box_);
    return state && state->browser;
}

HWND WebBox::LinkWindow() const {
    WebBoxState* state = StateOf(box_);
    return state ? state->link : nullptr;
}

}  // namespace qinghe::forms
