/*
 * Reduces one or more images to a shared palette of 16 or 256 four-channel colours and rewrites
 * their pixels as indices into it. Pixels are first gathered into a tree whose leaves hold
 * weighted colour sums. Building the palette then cuts the colour space into boxes, one palette
 * entry per box, and stores the entry number in the leaves. Mapping walks the same tree again to
 * turn each pixel into its leaf's number, so the order is initialise, add every image, build, map,
 * free.
 */
#include "Code/scene/SgPalette.h"

#include <cstring>
#include <vector>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgMemory.h"

// Running totals for the colours that fall in one cell: channel values are scaled to 0..1 and
// multiplied by the image's weight, and sumSquares adds up the squares of all four channels. Mean
// and variance follow from these without revisiting the pixels.
struct SgQuantiserLeaf {
    float weight;
    float sum[4];
    float sumSquares;
    uint8_t cell[4];   // the 5-bit value of each channel
    // Palette entry, valid only once the palette has been built; a new leaf starts at 255.
    uint8_t index;
};

// Nothing in the node says which union member is in use; depth alone decides. Nodes reached after
// five steps from the root are leaves, those above hold children, so every walk must count levels.
struct SgQuantiserNode {
    union {
        SgQuantiserNode* child[16];
        SgQuantiserLeaf leaf;
    };
};
static_assert(sizeof(SgQuantiserNode) <= 128, "quantiser nodes are 128 bytes");

namespace {

constexpr int32_t kLevels = 5;
constexpr int32_t kBoxes = 256;

// Child index at a level: one bit of each channel's 5-bit value, r << 3 | g << 2 | b << 1 | a.
int32_t ChildIndex(const uint8_t cell[4], int32_t level)
{
    // Level 0 takes the top bit, level 4 the lowest. A cell of {16, 0, 31, 1} gives child 10
    // (binary 1010) at level 0 and child 3 (binary 0011) at level 4.
    const int32_t bit = kLevels - 1 - level;
    return ((cell[0] >> bit) & 1) << 3 | ((cell[1] >> bit) & 1) << 2 | ((cell[2] >> bit) & 1) << 1 |
           ((cell[3] >> bit) & 1);
}

SgQuantiserNode* NewNode(SgQuantiser* q)
{
    auto* node = static_cast<SgQuantiserNode*>(SgFreeListAlloc(q->nodes));
    // Zeroing gives an inner node no children and a leaf empty sums, which both uses of the union
    // rely on.
    if (node)
        memset(node, 0, sizeof(*node));
    return node;
}

// Walks from the root to the colour's cell, adding missing nodes if create is set. Returns null
// when there is no root, a node can't be allocated, or the colour is absent and create is false.
SgQuantiserLeaf* FindLeaf(SgQuantiser* q, const uint8_t colour[4], bool create)
{
    // Dropping three bits merges neighbouring values: 200 to 207 all become 25.
    const uint8_t cell[4] = {static_cast<uint8_t>(colour[0] >> 3), static_cast<uint8_t>(colour[1] >> 3),
                             static_cast<uint8_t>(colour[2] >> 3), static_cast<uint8_t>(colour[3] >> 3)};
    SgQuantiserNode* node = q->root;
    if (!node)
        return nullptr;
    for (int32_t level = 0; level < kLevels; level++) {
        // A reference to the parent's slot, so assigning the new node below also links it into the
        // tree.
        SgQuantiserNode*& child = node->child[ChildIndex(cell, level)];
        if (!child) {
            if (!create || !(child = NewNode(q)))
                return nullptr;
            if (level == kLevels - 1) {
                memcpy(child->leaf.cell, cell, 4);
                child->leaf.index = 255;
            }
        }
        node = child;
    }
    return &node->leaf;
}

// Leaves in depth-first, child-index order.
void CollectLeaves(SgQuantiserNode* node, int32_t level, std::vector<SgQuantiserLeaf*>& out)
{
    for (SgQuantiserNode* child : node->child) {
        if (!child)
            continue;
        if (level == kLevels - 1)
            out.push_back(&child->leaf);
        else
            CollectLeaves(child, level + 1, out);
    }
}

// Doubles keep the repeated adding and subtracting of partial sums accurate while boxes are being
// cut.
struct Moments {
    double weight = 0;
    double sum[4] = {0, 0, 0, 0};
    double sumSquares = 0;

    void Add(const SgQuantiserLeaf& l)
    {
        weight += l.weight;
        for (int32_t c = 0; c < 4; c++)
            sum[c] += l.sum[c];
        sumSquares += l.sumSquares;
    }
    void Add(const Moments& o)
    {
        weight += o.weight;
        for (int32_t c = 0; c < 4; c++)
            sum[c] += o.sum[c];
        sumSquares += o.sumSquares;
    }
    double SumsSquared() const { return sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2] + sum[3] * sum[3]; }
    // Weighted sum of squared distances from the mean, not divided by the weight, so well-filled
    // boxes count for more. Values 0 and 1 in one channel, weight 1 each, give 1 - 1/2 = 0.5.
    double Variance() const { return weight > 0 ? sumSquares - SumsSquared() / weight : 0; }
};

// The minimum is inclusive and the maximum exclusive, so two boxes that meet at a cut never share
// a leaf.
bool Inside(const SgQuantiserBox& box, const SgQuantiserLeaf& l)
{
    for (int32_t c = 0; c < 4; c++) {
        if (l.cell[c] < box.minimum[c] || l.cell[c] >= box.maximum[c])
            return false;
    }
    return true;
}

Moments BoxMoments(const SgQuantiserBox& box, const std::vector<SgQuantiserLeaf*>& leaves)
{
    Moments m;
    for (const SgQuantiserLeaf* l : leaves) {
        if (Inside(box, *l))
            m.Add(*l);
    }
    return m;
}

void PaletteEntry(uint8_t* entry, const Moments& m)
{
    for (int32_t c = 0; c < 4; c++) {
        // The factor just below 256 makes truncation return the original byte: a mean of 128/255
        // becomes about 128.5 and is stored as 128. An empty box gives zeros.
        const double v = m.weight > 0 ? m.sum[c] * 255.9999 / m.weight : 0;
        entry[c] = static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int32_t>(v));
    }
}

// The image must have passed CanRead. Palettised rows hold one byte per pixel even at depth 4, and
// an index past the palette is clamped to its last entry.
void PixelColour(const SgImage* image, int32_t x, int32_t y, uint8_t out[4])
{
    const uint8_t* row = image->pixels + static_cast<size_t>(y) * image->stride;
    if (image->depth == 32) {
        memcpy(out, row + 4 * x, 4);
        return;
    }
    const int32_t entries = image->depth == 4 ? 16 : 256;
    const int32_t index = row[x] < entries ? row[x] : entries - 1;
    memcpy(out, image->palette + 4 * index, 4);
}

bool CanRead(const SgImage* image)
{
    return image->pixels && (image->depth == 32 || ((image->depth == 4 || image->depth == 8) && image->palette));
}

} // namespace

int32_t SgQuantiserInit(SgQuantiser* q)
{
    // Cleared first so that the failure path can hand a partly built quantiser to SgQuantiserFree,
    // which skips null pointers.
    memset(q, 0, sizeof(*q));
    q->boxes = static_cast<SgQuantiserBox*>(SgMalloc(sizeof(SgQuantiserBox) * kBoxes));
    q->variances = static_cast<float*>(SgMalloc(sizeof(float) * kBoxes));
    q->nodes = SgFreeListCreate(sizeof(SgQuantiserNode), 64, 4, 1, nullptr);
    q->root = q->nodes ? NewNode(q) : nullptr;
    if (!q->boxes || !q->variances || !q->root) {
        SgQuantiserFree(q);
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return 0;
    }
    return 1;
}

// Can be called repeatedly before the palette is built; weight sets how much this image's pixels
// count against the others. Unreadable images, and pixels whose leaf can't be allocated, are left
// out.
void SgQuantiserAddImage(SgQuantiser* q, const SgImage* image, float weight)
{
    if (!CanRead(image))
        return;
    for (int32_t y = 0; y < image->height; y++) {
        for (int32_t x = 0; x < image->width; x++) {
            uint8_t colour[4];
            PixelColour(image, x, y, colour);
            SgQuantiserLeaf* leaf = FindLeaf(q, colour, true);
            if (!leaf)
                continue;
            float squares = 0;
            leaf->weight += weight;
            for (int32_t c = 0; c < 4; c++) {
                const float v = colour[c] / 255.0f;
                leaf->sum[c] += v * weight;
                squares += v * v;
            }
            leaf->sumSquares += squares * weight;
        }
    }
}

// Returns the number of entries produced, which may be below paletteSize; the remainder stay zero.
// Also writes each leaf's index, which mapping depends on.
int32_t SgQuantiserBuildPalette(SgQuantiser* q, uint8_t* palette, int32_t paletteSize)
{
    // The box and variance arrays hold kBoxes elements.
    if (paletteSize > kBoxes)
        paletteSize = kBoxes;
    memset(palette, 0, static_cast<size_t>(paletteSize) * 4);
    std::vector<SgQuantiserLeaf*> leaves;
    if (q->root)
        CollectLeaves(q->root, 0, leaves);
    // Enough room for one entry per occupied cell, so no boxes are needed and each entry is that
    // cell's mean.
    if (static_cast<int32_t>(leaves.size()) <= paletteSize) {
        for (size_t i = 0; i < leaves.size(); i++) {
            Moments m;
            m.Add(*leaves[i]);
            leaves[i]->index = static_cast<uint8_t>(i);
            PaletteEntry(palette + 4 * i, m);
        }
        return static_cast<int32_t>(leaves.size());
    }

    SgQuantiserBox* boxes = q->boxes;
    float* variances = q->variances;
    // The first box covers the whole space: cell values run 0 to 31 and the upper bound is
    // exclusive.
    boxes[0] = SgQuantiserBox{{0, 0, 0, 0}, {32, 32, 32, 32}};
    variances[0] = static_cast<float>(BoxMoments(boxes[0], leaves).Variance());
    int32_t produced = 1;
    // Each pass splits the box with the largest variance. The counter moves only after a
    // successful split, and the loop stops early when no box has variance left.
    for (int32_t i = 1; i < paletteSize;) {
        int32_t chosen = -1;
        for (int32_t b = 0; b < i; b++) {
            if (variances[b] > 0 && (chosen < 0 || variances[b] > variances[chosen]))
                chosen = b;
        }
        if (chosen < 0)
            break;
        const SgQuantiserBox box = boxes[chosen];
        const Moments whole = BoxMoments(box, leaves);
        int32_t bestChannel = -1;
        int32_t bestCut = 0;
        double bestScore = 0;
        for (int32_t c = 0; c < 4; c++) {
            // Moments of each slice of the box along this channel.
            Moments slice[32];
            for (const SgQuantiserLeaf* l : leaves) {
                if (Inside(box, *l))
                    slice[l->cell[c]].Add(*l);
            }
            Moments low;
            double previous = -1;
            // A cut puts cells from the minimum to cut - 1 in the low part and the others in the
            // rest. With bounds 0 and 32, cut 16 separates 0..15 from 16..31.
            for (int32_t cut = box.minimum[c]; cut < box.maximum[c]; cut++) {
                if (cut > box.minimum[c])
                    low.Add(slice[cut - 1]);
                const double restWeight = whole.weight - low.weight;
                // Both sides need weight; the small threshold absorbs rounding left by the
                // subtraction.
                if (low.weight <= 0 || restWeight <= 1e-9)
                    continue;
                Moments rest;
                rest.weight = restWeight;
                for (int32_t k = 0; k < 4; k++)
                    rest.sum[k] = whole.sum[k] - low.sum[k];
                // The squares' total is the same for every cut, so the highest score is the lowest
                // combined variance. For values 0 and 1 of weight 1, cutting between them scores
                // 1, against 0.5 uncut.
                const double score = low.SumsSquared() / low.weight + rest.SumsSquared() / rest.weight;
                if (score > bestScore) {
                    bestScore = score;
                    bestChannel = c;
                    bestCut = cut;
                }
                // The scan of a channel ends at the first fall in score; later cuts on it are not
                // tried.
                if (score < previous)
                    break;
                previous = score;
            }
        }
        if (bestChannel < 0) {
            // No usable cut, so the box is taken out of the running. Without this the loop would
            // choose it again forever.
            variances[chosen] = 0;
            continue;
        }
        boxes[i] = box;
        boxes[i].minimum[bestChannel] = static_cast<uint8_t>(bestCut);
        boxes[chosen].maximum[bestChannel] = static_cast<uint8_t>(bestCut);
        variances[chosen] = static_cast<float>(BoxMoments(boxes[chosen], leaves).Variance());
        variances[i] = static_cast<float>(BoxMoments(boxes[i], leaves).Variance());
        produced = ++i;
    }
    // The boxes are disjoint and together cover the space, so every leaf receives exactly one
    // index.
    for (int32_t i = 0; i < produced; i++) {
        Moments m;
        for (SgQuantiserLeaf* l : leaves) {
            if (Inside(boxes[i], *l)) {
                l->index = static_cast<uint8_t>(i);
                m.Add(*l);
            }
        }
        PaletteEntry(palette + 4 * i, m);
    }
    return produced;
}

// The tree is only read here, and a colour whose cell was never added maps to entry 0.
void SgQuantiserMapImage(uint8_t* pixels, int32_t stride, int32_t depth, int32_t pack, SgQuantiser* q,
                         const SgImage* source)
{
    if (!CanRead(source))
        return;
    for (int32_t y = 0; y < source->height; y++) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < source->width; x++) {
            uint8_t colour[4];
            PixelColour(source, x, y, colour);
            const SgQuantiserLeaf* leaf = FindLeaf(q, colour, false);
            const uint8_t index = leaf ? leaf->index : 0;
            if (pack && depth == 4) {
                // Two pixels share a byte, the even one in the low half, and the other half is
                // preserved: indices 3 then 10 give 0xA3.
                uint8_t& byte = row[x >> 1];
                byte = (x & 1) ? static_cast<uint8_t>((byte & 0x0f) | (index << 4))
                               : static_cast<uint8_t>((byte & 0xf0) | (index & 0x0f));
            } else {
                row[x] = index;
            }
        }
    }
}

void SgQuantiserFree(SgQuantiser* q)
{
    if (q->nodes)
        SgFreeListDestroy(q->nodes);
    if (q->boxes)
        SgFree(q->boxes);
    if (q->variances)
        SgFree(q->variances);
    // Clearing the pointers makes a second call harmless.
    memset(q, 0, sizeof(*q));
}

namespace {

bool SamePalettes(SgImage** images, int32_t count, int32_t bits)
{
    // 64 bytes for 4 bits, 1024 for 8.
    const size_t bytes = static_cast<size_t>(4) << bits;
    for (int32_t i = 0; i < count; i++) {
        if (!images[i]->palette || images[i]->depth == 32)
            return false;
        if (i > 0 && memcmp(images[i]->palette, images[0]->palette, bytes) != 0)
            return false;
    }
    return count > 0;
}

} // namespace

// Replaces each image with a palettised one and destroys the source, except keep. The new images
// point at the caller's palette without copying it, so it must outlive them. If allocation fails
// partway, 0 is returned with the earlier images already replaced and the later ones untouched.
int32_t SgImageQuantiseSet(uint8_t* palette, SgImage* keep, SgImage** images, int32_t count, int32_t bits)
{
    if (bits != 4 && bits != 8)
        return 0;
    const int32_t entries = 1 << bits;
    // Images that already share a palette stay as they are; only the palette is copied out.
    if (SamePalettes(images, count, bits)) {
        memcpy(palette, images[0]->palette, static_cast<size_t>(entries) * 4);
        return 1;
    }
    SgQuantiser q;
    if (!SgQuantiserInit(&q))
        return 0;
    for (int32_t i = 0; i < count; i++)
        SgQuantiserAddImage(&q, images[i], 1.0f);
    SgQuantiserBuildPalette(&q, palette, entries);
    for (int32_t i = 0; i < count; i++) {
        SgImage* source = images[i];
        SgImage* target = SgImageCreate(source->width, source->height, bits);
        if (!target || !SgImageAllocatePixels(target)) {
            if (target)
                SgImageDestroy(target);
            SgQuantiserFree(&q);
            return 0;
        }
        SgQuantiserMapImage(target->pixels, target->stride, bits, 0, &q, source);
        target->palette = palette;
        target->flags |= source->flags & SG_IMAGE_GAMMA_CORRECTED;
        if (source != keep)
            SgImageDestroy(source);
        images[i] = target;
    }
    SgQuantiserFree(&q);
    return 1;
}

int32_t SgImageQuantise(SgImage** image, int32_t bits)
{
    uint8_t palette[1024];
    SgImage* set[1] = {*image};
    if (!SgImageQuantiseSet(palette, nullptr, set, 1, bits))
        return 0;
    SgImage* result = set[0];
    // An unchanged pointer means the image kept its own palette. The comparison holds because a
    // replacement is created before its source is destroyed.
    if (result == *image)
        return 1;
    // The new image's own palette space lies after its rows.
    result->palette = result->pixels + static_cast<size_t>(result->stride) * result->height;
    // The image still pointed at the local array, so the entries must move into its own memory
    // before returning.
    memcpy(result->palette, palette, static_cast<size_t>(4) << bits);
    *image = result;
    return 1;
}
