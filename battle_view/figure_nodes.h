#pragma once
// Turns a figure's node tree into Quick 3D nodes of one viewport: pivots
// become Nodes, mesh instances Models with one geometry per shared mesh (one
// subset per surface) and one material per subset. Geometries and materials
// are made once per mesh and material for the viewport and shared by every
// figure shown in it.
#include "battle_view/core/mesh/unit_figure_tree.h"
#include "platform/qt/viewport_3d.h"

#include <QObject>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brevanox {

struct model_image;

class figure_nodes : public QObject {
 public:
  // Lives as long as the viewport.
  explicit figure_nodes(viewport_3d& view);

  // Makes the live nodes of the tree under `parent` (the scene root when
  // null) and returns the node made for the tree's root. `made`, when
  // given, receives the scene node of every tree node (null where none).
  QQuick3DObject* realize(const figure_tree& tree, QQuick3DObject* parent = nullptr,
                          std::vector<QQuick3DObject*>* made = nullptr);

  // One scene node like `node`, without its children, under `parent` (the
  // scene root when null).
  QQuick3DObject* make(const figure_node& node, QQuick3DObject* parent = nullptr);

  // The viewport's geometry of a mesh; never empty (see mesh_geometry).
  mesh_geometry* geometry(const mesh_ref& mesh);
  // The viewport's material of a plain material (white when none).
  QQuick3DObject* material(const material_ref& material);

  // The viewport's image of a packaged file (none when it is missing).
  QQuick3DObject* texture(const std::string& package_path);
  // A texture of an image a model carries; none when it cannot be decoded.
  QQuick3DObject* decoded_texture(const model_image& image);
  // Shows the current numbers and switches of a shader material made here.
  void refresh(const material_ref& material);

  std::size_t geometry_count() const;
  std::size_t material_count() const;

 private:
  QQuick3DObject* _node(const figure_tree& tree, node_id id, QQuick3DObject* parent,
                        std::vector<QQuick3DObject*>* made);
  // A packaged texture, made once per path and scale; null when missing.
  QObject* _texture_object(const std::string& path, float scale);
  // The texture of each of a shader material's parameters (null where the
  // parameter is no texture).
  std::vector<QObject*> _textures_of(const plain_material& look);

  viewport_3d& view_;
  // The keys keep the shared meshes and materials alive with their copies.
  std::map<const triangle_mesh*, std::pair<mesh_ref, mesh_geometry*>> geometries_;
  std::map<const plain_material*, std::pair<material_ref, QQuick3DObject*>> materials_;
  std::map<std::string, QQuick3DObject*> images_;  // palette inputs, by package path
  std::map<std::pair<std::string, float>, QObject*> textures_;
  std::map<const texture_data*, std::pair<std::shared_ptr<const texture_data>, QObject*>> data_textures_;
};

}  // namespace brevanox
