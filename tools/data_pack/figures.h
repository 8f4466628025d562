// Little walking figures: head, body, arms and legs, seen from the front or the back and
// turned to the left; the right-turned views are mirror images.
#pragma once
#include <cmath>

#include "canvas.h"

namespace kwpack {

inline constexpr int figure_w = 22;
inline constexpr int figure_h = 38;
inline constexpr float pi = 3.14159265f;

struct Outfit {
    Rgb skin, hair, shirt, shirt_dark, legs, shoes;
    bool helmet;   // a builder's hard hat
    bool hammer;   // carried in the leading hand
    Rgb helmet_colour;
};

inline Outfit builder_outfit() {
    return {{236, 190, 150}, {92, 60, 30}, {240, 140, 30}, {196, 104, 20}, {52, 72, 142}, {60, 40, 24},
            true, true, {250, 214, 40}};
}

inline Outfit runner_outfit() {
    return {{226, 176, 134}, {36, 30, 28}, {214, 46, 40}, {160, 30, 28}, {236, 236, 236}, {250, 250, 250},
            false, false, {0, 0, 0}};
}

// One picture of a figure turned to the left. walking: phase in [0, 1) of the stride;
// standing: bob of 0 or 1 pixel for breathing.
inline Image figure_picture(const Outfit& o, bool front, bool walking, float phase, int bob) {
    Image img(figure_w, figure_h);
    const float cx = 11.0f;
    const float foot_y = 36.0f, hip_y = 26.0f;  // the outline puts the soles on the bottom row
    float s = walking ? std::sin(2.0f * pi * phase) : 0.0f;
    float c = walking ? std::cos(2.0f * pi * phase) : 0.0f;
    // Body drops a little when the stride is widest.
    float body = walking ? std::fabs(s) * 1.0f : static_cast<float>(bob);
    // Leg A is the left leg, B the right; forward is to the left on screen.
    float a_dx = -3.4f * s, b_dx = 3.4f * s;
    float a_lift = c > 0 ? 1.6f * c : 0.0f, b_lift = c < 0 ? -1.6f * c : 0.0f;
    Rgb legs_far = shade(o.legs, 0.8f), legs_near = o.legs;
    Rgb skin_leg = o.skin;
    bool bare = o.legs.r > 220;  // the runner's white shorts leave the legs bare
    // Hips close together: in the three-quarter view the legs pass each other mid-stride.
    Pt hip_a{cx - 1.4f, hip_y + body}, hip_b{cx + 1.4f, hip_y + body};
    Pt foot_a{cx - 0.6f + a_dx, foot_y - a_lift}, foot_b{cx + 0.6f + b_dx, foot_y - b_lift};
    // The leg further from the viewer first: with the figure turned left, the right leg.
    auto draw_leg = [&](Pt hip, Pt foot, Rgb col) {
        if (bare) {
            Pt knee{(hip.x + foot.x) * 0.5f, (hip.y + foot.y) * 0.5f - 1.0f};
            thick_line(img, hip, knee, 1.5f, col);
            thick_line(img, knee, foot, 1.2f, skin_leg);
        } else {
            thick_line(img, hip, foot, 1.5f, col);
        }
        thick_line(img, Pt{foot.x, foot.y}, Pt{foot.x - 1.3f, foot.y}, 1.2f, o.shoes);
    };
    draw_leg(hip_b, foot_b, legs_far);
    draw_leg(hip_a, foot_a, legs_near);

    float top = 15.5f + body;
    // Far arm (right) behind the body, swinging against the right leg.
    Pt sh_b{cx + 3.6f, top + 1.5f}, sh_a{cx - 3.8f, top + 1.5f};
    // The hand swinging forward (to the left) also rises a little.
    Pt hand_b{cx + 4.0f - 1.8f * s, top + 9.0f - (s > 0 ? 0.9f * s : 0.0f)};
    Pt hand_a{cx - 4.2f + 1.8f * s, top + 9.0f - (s < 0 ? -0.9f * s : 0.0f)};
    thick_line(img, sh_b, hand_b, 1.3f, o.shirt_dark);
    fill_ellipse(img, hand_b.x, hand_b.y + 0.6f, 1.3f, 1.3f, shade(o.skin, 0.85f));
    // Torso: shoulders a little wider than the waist; the waist band in the trouser colour.
    fill_polygon(img, {{cx - 4.6f, top}, {cx + 4.4f, top}, {cx + 3.8f, hip_y + body + 1.0f}, {cx - 4.0f, hip_y + body + 1.0f}},
                 o.shirt);
    fill_polygon(img, {{cx + 1.6f, top}, {cx + 4.4f, top}, {cx + 3.8f, hip_y + body + 1.0f}, {cx + 1.4f, hip_y + body + 1.0f}},
                 o.shirt_dark);
    fill_rect(img, static_cast<int>(cx - 4.0f), static_cast<int>(hip_y + body), 8, 2, bare ? o.legs : shade(o.legs, 0.9f));
    if (o.helmet) {
        // Reflective stripes of a safety vest.
        fill_rect(img, static_cast<int>(cx - 4.0f), static_cast<int>(top + 5.0f), 8, 1, Rgb{250, 240, 150});
    }
    // Near arm over the body.
    thick_line(img, sh_a, hand_a, 1.3f, o.shirt);
    fill_ellipse(img, hand_a.x, hand_a.y + 0.6f, 1.4f, 1.4f, o.skin);
    if (o.hammer) {
        Pt grip{hand_a.x, hand_a.y + 0.6f};
        thick_line(img, grip, Pt{grip.x - 1.0f, grip.y + 5.0f}, 0.6f, Rgb{120, 80, 40});
        fill_rect(img, static_cast<int>(grip.x - 3.0f), static_cast<int>(grip.y + 4.5f), 4, 2, Rgb{110, 110, 120});
    }
    // Neck and head, the head turned a pixel towards the walking side.
    fill_rect(img, static_cast<int>(cx - 1.0f), static_cast<int>(top - 2.0f), 2, 3, shade(o.skin, 0.9f));
    float hx = cx - 0.8f, hy = top - 5.8f;
    if (front) {
        fill_ellipse(img, hx, hy, 4.2f, 4.4f, o.skin);
        // Nose on the turned side, eyes shifted towards it.
        img.set(static_cast<int>(hx - 4.6f), static_cast<int>(hy + 0.6f), o.skin);
        img.set(static_cast<int>(hx - 2.6f), static_cast<int>(hy), Rgb{30, 30, 40});
        img.set(static_cast<int>(hx + 0.2f), static_cast<int>(hy), Rgb{30, 30, 40});
        img.set(static_cast<int>(hx - 1.4f), static_cast<int>(hy + 2.4f), Rgb{150, 80, 70});
        if (!o.helmet) fill_ellipse(img, hx + 0.4f, hy - 2.4f, 4.0f, 2.2f, o.hair);
    } else {
        fill_ellipse(img, hx, hy, 4.2f, 4.4f, o.hair);
        // An ear shows on the side the head is turned away from the viewer.
        img.set(static_cast<int>(hx - 4.0f), static_cast<int>(hy + 0.5f), shade(o.skin, 0.9f));
    }
    if (o.helmet) {
        // Only the dome above the brim: the face stays visible below it.
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                float dx = (static_cast<float>(x) + 0.5f - hx) / 4.8f, dy = (static_cast<float>(y) + 0.5f - (hy - 1.2f)) / 4.0f;
                if (dx * dx + dy * dy > 1.0f || static_cast<float>(y) + 0.5f > hy - 0.6f) continue;
                img.set(x, y, dy < -0.55f && dx < 0.2f ? Rgb{255, 238, 120} : o.helmet_colour);
            }
        fill_rect(img, static_cast<int>(hx - 5.6f), static_cast<int>(hy - 1.0f), 10, 1, shade(o.helmet_colour, 0.85f));
    }
    outline(img, Rgb{30, 24, 20});
    keep_off_key(img);
    return img;
}

// Direction d (1..4): 1 up-left (back, turned left), 2 down-left (front, left),
// 3 up-right (back, right), 4 down-right (front, right).
inline Image figure_frame(const Outfit& o, int d, bool walking, float phase, int bob) {
    bool front = d == 2 || d == 4;
    Image left = figure_picture(o, front, walking, phase, bob);
    return d <= 2 ? left : mirrored(left);
}

}  // namespace kwpack
