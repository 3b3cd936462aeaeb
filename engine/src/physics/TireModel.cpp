/*
 * Holds the tyre and wheel arithmetic, free of any physics engine state. Wheel and ground speeds
 * become a slip, the friction curve turns a slip into a grip value and its slope, and the spin
 * integrator advances the wheel from the resulting torques. A separate solver splits a vehicle's
 * mass among its wheels. Results depend on the arguments and curve fields alone, so nothing here
 * carries over between calls.
 */
#include "engine/physics/TireModel.h"

#include "engine/physics/WheelSettings.h"

#include <algorithm>

#include <array>
#include <cmath>

namespace engine::physics {

// A parabola rises from zero to the extremum, a smooth cubic leads to the asymptote, and the value
// is flat beyond. With extremum (0.4, 1) and asymptote (0.8, 0.5), slips of 0.2 and 0.6 both give
// 0.75. The sign of the slip is dropped, so direction is up to the caller.
float WheelFrictionCurve::Evaluate(float slip) const {
    const float s = std::fabs(slip);
    // Keeps the division below finite for a curve whose extremum slip is zero.
    const float extremum = std::max(extremumSlip, 1e-6f);
    if (s <= extremum) {
        const float u = s / extremum;
        return extremumValue * u * (2.0f - u);
    }
    const float asymptote = std::max(asymptoteSlip, extremum + 1e-6f);
    if (s >= asymptote) {
        return asymptoteValue;
    }
    const float v = (s - extremum) / (asymptote - extremum);
    return extremumValue + (asymptoteValue - extremumValue) * (3.0f * v * v - 2.0f * v * v * v);
}

// The derivative of Evaluate by the slip's magnitude; its limits and branches must change together
// with that method. For the same curve it is 5 at zero slip, 0 at the extremum and -1.875 at 0.6.
float WheelFrictionCurve::Slope(float slip) const {
    const float s = std::fabs(slip);
    const float extremum = std::max(extremumSlip, 1e-6f);
    if (s <= extremum) {
        return extremumValue * 2.0f * (1.0f - s / extremum) / extremum;
    }
    const float asymptote = std::max(asymptoteSlip, extremum + 1e-6f);
    if (s >= asymptote) {
        return 0.0f;
    }
    const float width = asymptote - extremum;
    const float v = (s - extremum) / width;
    return (asymptoteValue - extremumValue) * (6.0f * v - 6.0f * v * v) / width;
}

namespace tire {

// Keeps slip finite near standstill. With wheel speed 2 and ground speed 1, a driven wheel divides
// by 2.1 and a free one by 4, giving slips of about 0.48 and 0.25.
float LongitudinalSlipDivisor(float wheelSpeed, float longSpeed, bool driven) {
    const float larger = std::max(std::fabs(longSpeed), std::fabs(wheelSpeed));
    return driven ? larger + 0.1f : std::max(4.0f, larger);
}

float LongitudinalSlip(float wheelSpeed, float longSpeed, bool driven) {
    return (wheelSpeed - longSpeed) / LongitudinalSlipDivisor(wheelSpeed, longSpeed, driven);
}

// The added 1 m/s avoids dividing by zero at rest and softens the angle, in radians, at low speed.
float LateralSlip(float latSpeed, float longSpeed) {
    return std::atan(latSpeed / (std::fabs(longSpeed) + 1.0f));
}

// Damping and tyre stiffness are taken implicitly, in the denominator, so large values slow the
// change instead of overshooting. Stiffness also stands in the numerator, so without torques or
// damping omega stays unchanged.
float IntegrateSpin(float omega, float dt, float inertia, float motorTorque, float tyreTorque,
                    float brakeTorque, float dampingRate, float tyreStiffness) {
    const float rate = dt / std::max(inertia, 1e-6f);
    const float drive = motorTorque + tyreTorque;
    float brake = 0.0f;
    if (brakeTorque > 0.0f) {
        if (omega != 0.0f) {
            brake = omega > 0.0f ? -brakeTorque : brakeTorque;
        } else if (std::fabs(drive) <= brakeTorque) {
            return 0.0f;  // a held wheel stays held while the brake outweighs the rest
        } else {
            // At rest the brake works against the drive: torque 100 with brake 40 leaves 60 to
            // start the wheel.
            brake = drive > 0.0f ? -brakeTorque : brakeTorque;
        }
    }
    const float next = (omega * (1.0f + tyreStiffness * rate) + rate * (drive + brake)) /
                       (1.0f + (dampingRate + tyreStiffness) * rate);
    // A brake may stop the wheel but not reverse it; the next call starts from rest and decides
    // whether the brake holds.
    if (brakeTorque > 0.0f && omega != 0.0f && next * omega < 0.0f) {
        return 0.0f;
    }
    return next;
}

// Splits the mass so that the wheels balance about the centre of mass, staying as close to even as
// possible. For 1000 kg, wheels at z = 1 and -1 and the centre at 0.5, the shares are 750 and 250.
// No wheels give an empty result, and a single wheel takes everything.
std::vector<float> SprungMasses(std::span<const Vec3> positions, const Vec3& centerOfMass,
                                float totalMass) {
    const size_t count = positions.size();
    std::vector<float> masses(count, count > 0 ? totalMass / static_cast<float>(count) : 0.0f);
    if (count < 2) {
        return masses;
    }
    // Rows of the balance equations: Σm = M, Σm·x = M·cx, Σm·z = M·cz. An axis along which
    // the wheels do not spread gives no equation (a bike's wheels share x).
    std::vector<std::vector<double>> rows;
    std::vector<double> rhs;
    rows.emplace_back(count, 1.0);
    rhs.push_back(totalMass);
    for (int axis : {0, 2}) {
        double lo = positions[0][axis];
        double hi = lo;
        for (const Vec3& p : positions) {
            lo = std::min<double>(lo, p[axis]);
            hi = std::max<double>(hi, p[axis]);
        }
        // A row for an axis without spread would make the system singular.
        if (hi - lo > 1e-4) {
            std::vector<double> row(count);
            for (size_t i = 0; i < count; ++i) {
                // Measured from the centre of mass, the balance condition has zero on its
                // right-hand side.
                row[i] = positions[i][axis] - centerOfMass[axis];
            }
            rows.push_back(std::move(row));
            rhs.push_back(0.0);
        }
    }
    // Least change from the even share: m = m0 + Aᵀλ with (A Aᵀ) λ = b − A m0.
    const size_t n = rows.size();
    // At most three equations (sum, x and z), with the right-hand side in the fourth column.
    std::array<std::array<double, 4>, 3> system{};
    for (size_t r = 0; r < n; ++r) {
        double residual = rhs[r];
        for (size_t i = 0; i < count; ++i) {
            residual -= rows[r][i] * masses[i];
        }
        for (size_t c = 0; c < n; ++c) {
            double dot = 0.0;
            for (size_t i = 0; i < count; ++i) {
                dot += rows[r][i] * rows[c][i];
            }
            system[r][c] = dot;
        }
        system[r][3] = residual;
    }
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r) {
            if (std::fabs(system[r][col]) > std::fabs(system[pivot][col])) {
                pivot = r;
            }
        }
        // Two wheels set diagonally end up here: they spread along both axes, but the three
        // equations are not independent.
        if (std::fabs(system[pivot][col]) < 1e-12) {
            return masses;  // degenerate layout: keep the even share
        }
        std::swap(system[col], system[pivot]);
        // Clears the column above the pivot as well as below, so each unknown can later be read
        // off with one division.
        for (size_t r = 0; r < n; ++r) {
            if (r != col) {
                const double factor = system[r][col] / system[col][col];
                for (size_t c = col; c < 4; ++c) {
                    system[r][c] -= factor * system[col][c];
                }
            }
        }
    }
    double sum = 0.0;
    std::vector<double> solved(count);
    for (size_t i = 0; i < count; ++i) {
        double m = masses[i];
        for (size_t r = 0; r < n; ++r) {
            m += rows[r][i] * system[r][3] / system[r][r];
        }
        // A centre of mass outside the wheels can ask for a negative share. It becomes zero, and
        // the rescaling below restores the total, at the cost of exact balance.
        solved[i] = std::max(0.0, m);
        sum += solved[i];
    }
    for (size_t i = 0; i < count; ++i) {
        masses[i] = sum > 0.0 ? static_cast<float>(solved[i] * totalMass / sum)
                              : totalMass / static_cast<float>(count);
    }
    return masses;
}

}  // namespace tire
}  // namespace engine::physics
