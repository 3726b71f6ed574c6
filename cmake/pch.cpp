// Owns the precompiled QtCore headers that every other target reuses.
