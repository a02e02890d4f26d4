#include "CadAssemblyWalker.h"

#include <map>
#include <utility>

#include <TDF_LabelSequence.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Trsf.hxx>

#include "CadLabelText.h"

namespace {

// Deeper nesting than this is taken as a damaged file rather than a design.
constexpr int kMaxDepth = 64;

// Names the reader makes up for shapes the file left unnamed: the shape
// type, or "=>[0:1:1:3]" for an instance.
bool IsStandInName(const std::string& name) {
  static const char* const kTypes[] = {"COMPOUND", "COMPSOLID", "SOLID", "SHELL", "FACE",
                                       "WIRE",     "EDGE",      "VERTEX", "SHAPE"};
  if (name.empty() || name.compare(0, 3, "=>[") == 0) return true;
  for (const char* type : kTypes) {
    if (name == type) return true;
  }
  return false;
}

void ToColumnMajor(const TopLoc_Location& location, double out[16]) {
  const gp_Trsf transform = location.Transformation();
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 3; ++row) out[column * 4 + row] = transform.Value(row + 1, column + 1);
    out[column * 4 + 3] = column == 3 ? 1.0 : 0.0;
  }
}

class Walker {
 public:
  explicit Walker(const CadXdeDocument& document) : shapes_(document.Shapes()), colors_(document.Colors()) {}

  CadAssemblyTree Run() {
    TDF_LabelSequence roots;
    shapes_->GetFreeShapes(roots);
    for (Standard_Integer i = 1; i <= roots.Length(); ++i) {
      const TDF_Label root = roots.Value(i);
      CadColor own;
      const bool colored = CadLabelColor(colors_, root, own);
      const int32_t node = AddNode(CadLabelName(root), -1, TopLoc_Location());
      Expand(root, node, colored, own, 0);
    }
    return std::move(tree_);
  }

 private:
  int32_t AddNode(std::string name, int32_t parent, const TopLoc_Location& location) {
    ZUNOSceneNode node;
    node.name = std::move(name);
    node.parent = parent;
    ToColumnMajor(location, node.transform);
    tree_.nodes.push_back(std::move(node));
    tree_.nodePart.push_back(-1);
    tree_.nameFromParent.push_back(false);
    return static_cast<int32_t>(tree_.nodes.size() - 1);
  }

  // Fills `node` from the shape label `label`: its components when it is an
  // assembly, else the part itself.
  void Expand(const TDF_Label& label, int32_t node, bool colored, const CadColor& color, int depth) {
    if (!XCAFDoc_ShapeTool::IsAssembly(label)) {
      tree_.nodePart[static_cast<size_t>(node)] =
          PartIndex(label, tree_.nodes[static_cast<size_t>(node)].name, colored, color);
      return;
    }
    if (depth >= kMaxDepth || OnPath(label)) {
      const std::string& name = tree_.nodes[static_cast<size_t>(node)].name;
      tree_.skipped.push_back(name + " (assembly nested in itself or too deeply)");
      return;
    }
    path_.push_back(label);
    TDF_LabelSequence components;
    XCAFDoc_ShapeTool::GetComponents(label, components, Standard_False);
    for (Standard_Integer i = 1; i <= components.Length(); ++i) {
      const TDF_Label component = components.Value(i);
      TDF_Label referred;
      if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred)) continue;
      // An unnamed instance takes its part's name, and an unnamed part the
      // name of what encloses it.
      std::string name = CadLabelName(component);
      if (IsStandInName(name)) name = CadLabelName(referred);
      const bool fromParent = IsStandInName(name);
      if (fromParent) name = tree_.nodes[static_cast<size_t>(node)].name;
      const int32_t child = AddNode(std::move(name), node, XCAFDoc_ShapeTool::GetLocation(component));
      tree_.nameFromParent[static_cast<size_t>(child)] = fromParent;
      // The instance's colour first, then the definition's, then what
      // encloses it.
      CadColor inherited = color;
      bool hasInherited = colored;
      CadColor own;
      if (CadLabelColor(colors_, component, own) || CadLabelColor(colors_, referred, own)) {
        inherited = own;
        hasInherited = true;
      }
      Expand(referred, child, hasInherited, inherited, depth + 1);
    }
    path_.pop_back();
  }

  bool OnPath(const TDF_Label& label) const {
    for (const TDF_Label& ancestor : path_) {
      if (ancestor.IsEqual(label)) return true;
    }
    return false;
  }

  int32_t PartIndex(const TDF_Label& label, const std::string& nodeName, bool colored, const CadColor& color) {
    const auto key = std::make_pair(CadLabelEntry(label), colored ? color.Key() + 1ull : 0ull);
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    CadPartUse use;
    use.label = label;
    use.name = CadLabelName(label);
    if (IsStandInName(use.name)) use.name = nodeName;
    use.hasColor = colored;
    use.color = color;
    tree_.parts.push_back(std::move(use));
    const int32_t index = static_cast<int32_t>(tree_.parts.size() - 1);
    index_.emplace(key, index);
    return index;
  }

  Handle(XCAFDoc_ShapeTool) shapes_;
  Handle(XCAFDoc_ColorTool) colors_;
  CadAssemblyTree tree_;
  std::vector<TDF_Label> path_;
  std::map<std::pair<std::string, unsigned long long>, int32_t> index_;
};

}  // namespace

CadAssemblyTree CadWalkAssembly(const CadXdeDocument& document) {
  return Walker(document).Run();
}
