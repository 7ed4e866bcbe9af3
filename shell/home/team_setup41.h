#pragma once
// The four-player teams page: each seat picks a team number on the live
// session; the same number means allies.
namespace brevanox {
class main;
namespace team_setup41 {
void build(main& game);
}  // namespace team_setup41
}  // namespace brevanox
