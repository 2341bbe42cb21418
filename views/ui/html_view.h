#pragma once
// The HTML view (view mode 0): the nodes marked in the tree, rendered by the standard's
// template as one page into the view's temporary file and shown in the browser. The page's
// "app:" links select a group or transaction in the tree, or open the envelope or group
// property sheet on a row.
#include <memory>

#include "render/script_renderer.h"
#include "views/ui/browser_view.h"

class CEDIEnv;
class CEDIGrp;
class CEDITxn;

namespace tarn {
class CStreamToFile;
}

namespace tarn::ui {

struct CTreeNodeRequest;

class CHTMLView : public CBrowserView {
 public:
  CHTMLView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame);
  ~CHTMLView() override;

  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;
  // Renders the marked nodes into the page file and shows it; "about:blank" when none was
  // rendered. The tree is disabled meanwhile.
  void RenderPage();
  // How many nodes the last page shows.
  int GetRenderedCount() const { return rendered_; }
  // The parties the partner lookup found for the last page.
  const PartnerDisplayFields& GetPartnerFields() const { return partner_; }

 protected:
  void OnAppLink(const std::string& link) override;

 private:
  // Opens the envelope or group property sheet of a page link on its row.
  void OpenPropertySheet(const PageLinkTarget& target, CEDIEnv* env, CEDIGrp* grp,
                         std::unique_ptr<CTreeNodeRequest> request);

  std::unique_ptr<CStreamToFile> stream_;
  PartnerDisplayFields partner_;
  int rendered_ = 0;
};

}  // namespace tarn::ui
