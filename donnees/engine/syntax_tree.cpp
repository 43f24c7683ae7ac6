// The statement arena and the tree's node helpers.
#include "syntax_tree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Gives a statement's tree its memory and links its nodes. Each block is allocated on its own and
// its pointer kept in the arena's table, so a single release frees them all. Arrays and child
// lists draw on the same table, so no block may be freed or reallocated separately.
void* ArenaAlloc(StatementArena* arena, size_t size) {
    if (!arena) return nullptr;
    // The table grows before the block is allocated, so a new block has a slot to be recorded in.
    if (arena->count == arena->capacity) {
        int32_t grown = arena->capacity ? arena->capacity * 2 : 64;
        if (arena->capacity > INT32_MAX / 2 || static_cast<size_t>(grown) > SIZE_MAX / sizeof(void*)) return nullptr;
        void** blocks = static_cast<void**>(realloc(arena->blocks, sizeof(void*) * static_cast<size_t>(grown)));
        if (!blocks) return nullptr;
        arena->blocks = blocks;
        arena->capacity = grown;
    }
    void* block = calloc(1, size ? size : 1);
    if (!block) return nullptr;
    arena->blocks[arena->count++] = block;
    return block;
}

void ReleaseArena(StatementArena* arena) {
    if (!arena) return;
    for (int32_t i = 0; i < arena->count; ++i) free(arena->blocks[i]);
    free(arena->blocks);
    arena->blocks = nullptr;
    arena->count = arena->capacity = 0;
}

char16_t* ArenaCopyText(StatementArena* arena, const char16_t* chars, size_t count) {
    // Keeps (count + 1) * 2 from wrapping; the terminator comes from the zeroed block.
    if (count >= SIZE_MAX / sizeof(char16_t) - 1) return nullptr;
    char16_t* copy = static_cast<char16_t*>(ArenaAlloc(arena, (count + 1) * sizeof(char16_t)));
    if (!copy) return nullptr;
    if (count) memcpy(copy, chars, count * sizeof(char16_t));
    return copy;
}

int ArenaGrowArray(StatementArena* arena, void** array, int32_t count, int32_t* capacity, size_t size) {
    if (count < *capacity) return 1;
    if (*capacity > INT32_MAX / 2) return 0;
    int32_t grown = *capacity ? *capacity * 2 : 4;
    if (size == 0 || static_cast<size_t>(grown) > SIZE_MAX / size) return 0;
    // A fresh block, not realloc, because the arena still holds the old pointer; the outgrown
    // array stays allocated until release.
    void* block = ArenaAlloc(arena, static_cast<size_t>(grown) * size);
    if (!block) return 0;
    if (count > 0) memcpy(block, *array, static_cast<size_t>(count) * size);
    *array = block;
    *capacity = grown;
    return 1;
}

ExprNode* NewNode(StatementArena* arena, uint8_t kind) {
    ExprNode* node = static_cast<ExprNode*>(ArenaAlloc(arena, sizeof(ExprNode)));
    if (!node) return nullptr;
    node->kind = kind;
    node->source = -1;
    node->slot = -1;
    node->depth = 1;
    return node;
}

int AppendChild(StatementArena* arena, ExprNode* node, ExprNode* child) {
    if (!node || !child) return 0;
    void* children = node->children;
    if (!ArenaGrowArray(arena, &children, node->childCount, &node->childCapacity, sizeof(ExprNode*))) return 0;
    node->children = static_cast<ExprNode**>(children);
    node->children[node->childCount++] = child;
    // Depth is taken when the child is attached: a child of depth 3 makes a leaf 4. Children added
    // beneath it later don't raise this node, so build bottom-up.
    if (child->depth + 1 > node->depth) node->depth = child->depth + 1;
    return 1;
}
