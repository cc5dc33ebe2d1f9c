// The program's resources are data: this library carries them into the executables that link
// it (Qt's resource compiler adds them as an object library of their own).
namespace pelvar
{
// Kept so that the library has a source of its own.
int ProgramResourcesVersion()
{
    return 1;
}
} // namespace pelvar
