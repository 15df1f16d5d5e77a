// The MSAA view of a skinned window: one small COM object a screen reader
// receives through WM_GETOBJECT, whose children are the manager's elements.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

#include "som/access_facts.h"

namespace norvale {

class CSomWndManager;

class CSomAccessible final : public IAccessible {
 public:
  // Starts with one reference, the caller's. standard: the system's object
  // for the window's client area (may be null), which answers for the window
  // itself; this object takes a reference to it.
  CSomAccessible(CSomWndManager* manager, HWND host, IAccessible* standard);
  CSomAccessible(const CSomAccessible&) = delete;
  CSomAccessible& operator=(const CSomAccessible&) = delete;

  // The window is going away: a reader may still hold this object, so it
  // stays alive and answers that it is gone.
  void Disconnect();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch: readers call IAccessible directly; no type information.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override;
  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override;
  STDMETHODIMP get_accChildCount(LONG* count) override;
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override;
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  STDMETHODIMP get_accFocus(VARIANT* child) override;
  STDMETHODIMP get_accSelection(VARIANT* children) override;
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
  STDMETHODIMP accSelect(LONG flags, VARIANT child) override;
  STDMETHODIMP accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                           VARIANT child) override;
  STDMETHODIMP accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  STDMETHODIMP accHitTest(LONG x, LONG y, VARIANT* child) override;
  STDMETHODIMP accDoDefaultAction(VARIANT child) override;
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override;
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override;

 private:
  ~CSomAccessible();
  // S_OK with the child number (1-based) or CHILDID_SELF (0); an error for a
  // child that does not exist or a window that is gone.
  HRESULT Check(const VARIANT& child, LONG* id) const;
  // S_FALSE and no text for a child that exists: descriptions, help, shortcuts.
  HRESULT NoText(const VARIANT& child, BSTR* out) const;
  HRESULT Item(LONG id, SomAccessItem* item, LONG* state) const;
  // A text of a child (its value, its action's name); DISP_E_MEMBERNOTFOUND
  // for the window itself or when the child has none.
  HRESULT ChildText(const VARIANT& child, BSTR* out,
                    std::wstring (*pick)(const SomAccessItem&)) const;
  static HRESULT GiveText(const wchar_t* text, BSTR* out);

  LONG references_ = 1;
  CSomWndManager* manager_;
  HWND host_;
  IAccessible* standard_;
};

}  // namespace norvale
