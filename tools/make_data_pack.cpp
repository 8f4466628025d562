// Placeholder until the data pack generator is built.
int main() { return 0; }
