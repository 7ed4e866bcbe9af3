#include "battle_view/core/units/field_equipment.h"

#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/units/unit_model.h"
#include "rules/catalogue/unit_progression.h"

#include <algorithm>
#include <cmath>

namespace brevanox {
namespace {

constexpr rgba CHEST_PLATE = from_hex(0x435361);
constexpr rgba SKIRT = from_hex(0x3d4a55);
constexpr rgba HOUSING = from_hex(0x344453);
constexpr rgba SENTRY_GUN = from_hex(0x24323d);
constexpr rgba SENTRY_FLASH = from_hex(0xffe4a0);
constexpr rgba DRONE_BODY = from_hex(0x344b58);
constexpr rgba DRONE_ARM = from_hex(0x566a77);
constexpr rgba DRONE_BLADE = from_hex(0x182a35);
constexpr std::uint32_t STARS = 0xffcf5f;

void no_shadows(figure_tree& tree, node_id from) {
  if (from == NO_NODE) return;
  for (const node_id id : tree.descendants(from)) tree.at(id).casts_shadows = false;
}

}  // namespace

field_equipment::field_equipment(unit_model& actor) : actor_(actor) {}

void field_equipment::build(bool with_armor, bool with_sentry, bool with_drone, int xp) {
  if (root != NO_NODE) return;
  unit_figure& f = actor_.figure_;
  figure_tree& tree = f.tree;
  const std::string seat = std::to_string(f.team);
  root = f.pivot({}, figure_tree::ROOT, "FieldEquipment");

  if (with_armor && f.body != NO_NODE) {
    // A soldier whose muzzle rides on the chest wears the plate there too:
    // the holder keeps the body's frame at the rest pose and then turns with
    // the chest.
    const node_id wearer = f.muzzle_attachment != NO_NODE ? f.muzzle_attachment : f.body;
    armor = f.pivot({}, wearer, "ExtraArmor");
    if (wearer != f.body) {
      figure_node& holder = tree.at(armor);
      decompose(inverse(tree.transform_to(wearer, f.body)), holder.position, holder.rotation, holder.scale);
    }
    if (f.category == unit_category::infantry) {
      f.rounded_box({0.35f, 0.38f, 0.065f}, {0.0f, 1.25f, -0.15f}, CHEST_PLATE, armor, 0.025f);
    } else {
      for (const float s : {-1.0f, 1.0f}) f.rounded_box({0.1f, 0.35f, 1.3f}, {s * 0.83f, 0.85f, 0.0f}, SKIRT, armor, 0.04f);
    }
    mesh_batch::combine(tree, armor, "equipment-armor/" + f.kind + seat);
  }
  if (with_sentry) {
    const node_id mount_on = f.turret != NO_NODE ? f.turret : f.body;
    if (mount_on != NO_NODE) {
      sentry = f.pivot({0.3f, 0.55f, 0.2f}, mount_on, "SentryAttachment");
      f.rounded_box({0.32f, 0.19f, 0.38f}, {}, HOUSING, sentry, 0.055f);
      f.cylinder_along_z(0.035f, 0.56f, {0.0f, 0.02f, -0.39f}, SENTRY_GUN, sentry);
      f.rounded_box({0.11f, 0.07f, 0.11f}, {-0.12f, 0.12f, -0.03f}, f.accent, sentry, 0.02f);
      mesh_batch::combine(tree, sentry, "equipment-sentry/" + seat);
      sentry_muzzle = f.pivot({0.0f, 0.02f, -0.68f}, sentry, "SentryMuzzle");
      sentry_flash = f.sphere(0.08f, {}, SENTRY_FLASH, sentry_muzzle, true);
      tree.at(sentry_flash).visible = false;
    }
  }
  if (with_drone) {
    drone = f.pivot({1.0f, 2.6f, 0.0f}, root, "RepairDrone");
    f.rounded_box({0.34f, 0.14f, 0.28f}, {}, DRONE_BODY, drone, 0.06f);
    f.rounded_box({0.13f, 0.035f, 0.11f}, {0.0f, 0.09f, -0.03f}, f.accent, drone, 0.015f);
    for (const float sx : {-1.0f, 1.0f}) {
      for (const float sz : {-1.0f, 1.0f}) f.box({0.35f, 0.035f, 0.035f}, {sx * 0.22f, 0.0f, sz * 0.2f}, DRONE_ARM, drone);
    }
    mesh_batch::combine(tree, drone, "equipment-drone/" + seat);
    for (const float sx : {-1.0f, 1.0f}) {
      for (const float sz : {-1.0f, 1.0f}) {
        const node_id rotor = f.pivot({sx * 0.36f, 0.06f, sz * 0.2f}, drone, "DroneRotor");
        f.box({0.32f, 0.015f, 0.045f}, {}, DRONE_BLADE, rotor);
        rotors.push_back(rotor);
      }
    }
  }
  no_shadows(tree, root);
  no_shadows(tree, armor);
  no_shadows(tree, sentry);
  actor_.show_new(root);
  if (armor != NO_NODE) actor_.show_new(armor);
  if (sentry != NO_NODE) actor_.show_new(sentry);
  set_rank(xp);
}

void field_equipment::set_rank(int xp) {
  const int level = unit_progression::level(std::clamp(xp, 0, 3600));
  if (level == current_rank) return;
  current_rank = level;
  if (level == 0 && badge == 0) return;
  badge_text.clear();
  for (int i = 0; i < level; ++i) badge_text += "\u2605";
  badge_visible = level > 0;
  scene& host = actor_.host();
  if (badge == 0) {
    LabelSpec label;
    label.text = badge_text;
    label.color = Rgba::hex(STARS);
    const unit_figure& f = actor_.figure();
    const float bar = f.health_root != NO_NODE ? f.tree.at(f.health_root).position.y : 0.0f;
    label.position = {0.0f, bar + 0.27f, 0.0f};
    label.pixel_size = static_cast<double>(badge_pixel_size);
    badge_position = label.position;
    label.visible = badge_visible;
    badge = host.add_label(actor_.handle(root), "VeteranStars", label);
    if (actor_.has_camera_) face_camera(actor_.camera_);
    return;
  }
  host.set_label_text(badge, badge_text);
  host.set_visible(badge, badge_visible && !actor_.dead);
}

void field_equipment::_drone_pose() {
  figure_tree& tree = actor_.figure_.tree;
  tree.at(drone).position = {1.05f * std::cos(0.7f * clock), 2.65f + 0.09f * std::sin(2.0f * clock),
                             0.75f * std::sin(0.7f * clock)};
  actor_.sync(drone);
  for (const node_id rotor : rotors) {
    tree.at(rotor).rotation = axis_angle({0.0f, 1.0f, 0.0f}, rotor_angle);
    actor_.sync(rotor);
  }
}

void field_equipment::update(float delta, bool reduced_motion) {
  if (root == NO_NODE || actor_.visuals_released()) return;
  delta = std::isfinite(delta) ? std::max(0.0f, delta) : 0.0f;
  if (!reduced_motion) {
    clock += delta;
    rotor_angle = wrap_angle(rotor_angle + 32.0f * delta);
  }
  if (drone != NO_NODE) _drone_pose();
  flash_time = std::max(0.0f, flash_time - delta);
  scene& host = actor_.host();
  if (sentry_flash != NO_NODE) host.set_visible(actor_.handle(sentry_flash), flash_time > 0.0f && !actor_.dead);
  if (actor_.dead) {
    if (drone != NO_NODE) host.set_visible(actor_.handle(drone), false);
    if (badge != 0) host.set_visible(badge, false);
  }
}

void field_equipment::aim_at(vec3 point, float delta) {
  if (sentry == NO_NODE || actor_.visuals_released()) return;
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
  figure_tree& tree = actor_.figure_.tree;
  figure_node& mount = tree.at(sentry);
  // Into the mount's parent frame: undo the actor's and parents' transforms.
  const affine parent = affine::from_trs(actor_.position(), {}, {1.0f, 1.0f, 1.0f}) *
                        tree.transform_to(mount.parent, figure_tree::ROOT);
  const affine inverse_linear = parent.normal_matrix();  // cofactors: inverse transpose × det
  const float det = parent.determinant();
  if (std::abs(det) < 1e-9f) return;
  const vec3 d = point - parent.offset;
  // inverse = cofactorᵀ / det
  const auto& c = inverse_linear.linear;
  const vec3 local{(c[0] * d.x + c[3] * d.y + c[6] * d.z) / det, (c[1] * d.x + c[4] * d.y + c[7] * d.z) / det,
                   (c[2] * d.x + c[5] * d.y + c[8] * d.z) / det};
  const vec3 offset = local - mount.position;
  if (dot(offset, offset) <= 0.01f) return;
  const float wanted = std::atan2(-offset.x, -offset.z);
  sentry_yaw = wrap_angle(sentry_yaw + wrap_angle(wanted - sentry_yaw) * std::min(1.0f, 14.0f * std::max(0.0f, delta)));
  mount.rotation = axis_angle({0.0f, 1.0f, 0.0f}, sentry_yaw);
  actor_.sync(sentry);
}

void field_equipment::face_camera(quat orientation) {
  if (badge == 0) return;
  actor_.host().set_pose(badge, badge_position, orientation, {badge_pixel_size, badge_pixel_size, badge_pixel_size});
}

void field_equipment::fire() {
  if (sentry_flash == NO_NODE || actor_.visuals_released()) return;
  flash_time = 0.09f;
  if (!actor_.dead) actor_.host().set_visible(actor_.handle(sentry_flash), true);
}

}  // namespace brevanox
