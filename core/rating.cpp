/*
 * Updates a player's rating, deviation and volatility from the games of one period, following
 * Glicko-2. Inputs first pass through usable(), then move to the internal scale, where the games
 * are summed into a variance and an improvement. From these come the new volatility, then the
 * deviation, then the rating, each step needing the one before. A period without games only widens
 * the deviation.
 */
#include "core/rating.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wt {
namespace {

// Glicko-2 works on its own scale: (rating - 1500) / 173.7178.
constexpr double SCALE = 173.7178;
constexpr double CONVERGENCE = 0.000001;
constexpr int MAX_ITERATIONS = 100;  // the search converges in a handful; a bound against broken input
constexpr double MAX_VOLATILITY = 1.0;

// Replaces non-finite values, and deviations or volatilities not above zero, by the starting ones,
// then caps both. new_volatility() takes the logarithm of the squared volatility, so zero must not
// get through.
Rating usable(const Rating& r) {
  Rating out = r;
  if (!std::isfinite(out.rating)) out.rating = START_RATING;
  if (!std::isfinite(out.deviation) || out.deviation <= 0.0) out.deviation = START_DEVIATION;
  if (!std::isfinite(out.volatility) || out.volatility <= 0.0) out.volatility = START_VOLATILITY;
  out.deviation = std::min(out.deviation, START_DEVIATION);
  out.volatility = std::min(out.volatility, MAX_VOLATILITY);
  return out;
}

double g(double phi) { return 1.0 / std::sqrt(1.0 + 3.0 * phi * phi / (std::numbers::pi * std::numbers::pi)); }

double expected(double mu, double mu_j, double phi_j) { return 1.0 / (1.0 + std::exp(-g(phi_j) * (mu - mu_j))); }

// The new volatility by the Illinois method (step 5 of the system's description).
double new_volatility(double phi, double sigma, double v, double delta, double tau) {
  const double a = std::log(sigma * sigma);
  const auto f = [&](double x) {
    const double ex = std::exp(x);
    const double d = phi * phi + v + ex;
    return ex * (delta * delta - phi * phi - v - ex) / (2.0 * d * d) - (x - a) / (tau * tau);
  };
  double big_a = a;
  double big_b = 0.0;
  // The root is sought in x = ln(sigma²), between a and a second end where f has the other sign.
  // Without a large surprise that end is found by stepping down from a by tau.
  if (delta * delta > phi * phi + v) {
    big_b = std::log(delta * delta - phi * phi - v);
  } else {
    int k = 1;
    while (f(a - k * tau) < 0.0 && k < MAX_ITERATIONS) ++k;
    big_b = a - k * tau;
  }
  double f_a = f(big_a);
  double f_b = f(big_b);
  for (int i = 0; i < MAX_ITERATIONS && std::abs(big_b - big_a) > CONVERGENCE; ++i) {
    const double c = big_a + (big_a - big_b) * f_a / (f_b - f_a);
    const double f_c = f(c);
    // A sign change between c and big_b brackets the root there. Otherwise big_a stays and its
    // value is halved, pulling the next c towards it so that this end cannot stall the search.
    if (f_c * f_b <= 0.0) {
      big_a = big_b;
      f_a = f_b;
    } else {
      f_a /= 2.0;
    }
    big_b = c;
    f_b = f_c;
  }
  return std::exp(big_a / 2.0);
}

}  // namespace

Rating rate_period(const Rating& player_in, std::span<const RatedGame> games, double tau) {
  const Rating player = usable(player_in);
  const double mu = (player.rating - START_RATING) / SCALE;
  const double phi = player.deviation / SCALE;
  // Without games v_inverse would stay 0 and leave v infinite.
  if (games.empty()) return after_idle_periods(player, 1);
  double v_inverse = 0.0;
  double improvement = 0.0;
  for (const RatedGame& game : games) {
    const Rating opponent = usable(game.opponent);
    const double mu_j = (opponent.rating - START_RATING) / SCALE;
    const double phi_j = opponent.deviation / SCALE;
    const double e = expected(mu, mu_j, phi_j);
    const double score = std::isfinite(game.score) ? std::clamp(game.score, 0.0, 1.0) : 0.5;
    // An even game (e = 0.5) counts most, 0.25 g²; winning it adds 0.5 g to the improvement,
    // losing it takes off as much.
    v_inverse += g(phi_j) * g(phi_j) * e * (1.0 - e);
    improvement += g(phi_j) * (score - e);
  }
  const double v = 1.0 / v_inverse;
  const double sigma = std::min(new_volatility(phi, player.volatility, v, v * improvement, tau), MAX_VOLATILITY);
  const double phi_star = std::sqrt(phi * phi + sigma * sigma);
  const double phi_new = 1.0 / std::sqrt(1.0 / (phi_star * phi_star) + 1.0 / v);
  const double mu_new = mu + phi_new * phi_new * improvement;
  return usable({SCALE * mu_new + START_RATING, SCALE * phi_new, sigma});
}

Rating after_idle_periods(const Rating& player_in, int periods) {
  Rating player = usable(player_in);
  const double sigma = player.volatility;
  double phi = player.deviation / SCALE;
  const double widest = START_DEVIATION / SCALE;
  // Variances add: phi 0.8 with sigma 0.6 gives 1.0. Stopping at the widest deviation keeps a huge
  // number of periods cheap.
  for (int i = 0; i < periods && phi < widest; ++i) phi = std::sqrt(phi * phi + sigma * sigma);
  player.deviation = std::min(phi * SCALE, START_DEVIATION);
  return player;
}

bool is_provisional(const Rating& player, int rated_games) {
  return rated_games < PROVISIONAL_GAMES || usable(player).deviation > PROVISIONAL_DEVIATION;
}

}  // namespace wt
