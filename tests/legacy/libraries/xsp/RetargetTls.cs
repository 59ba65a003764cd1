// Writes a copy of xsp4.exe whose references to the removed TLS types of
// Mono.Security point to the stand-ins (LegacyTls.dll) instead; nothing else
// changes. The copy gets a name of its own, so that the server's second
// application domain loads the copy beside the site and never the installed,
// unloadable original of the same name.
//   retarget-tls.exe XSP4_EXE LEGACY_TLS_DLL OUTPUT_EXE
using System;
using System.IO;
using Mono.Cecil;

static class RetargetTls
{
    const string RemovedNamespace = "Mono.Security.Protocol.Tls";

    static int Main(string[] args)
    {
        if (args.Length != 3) {
            Console.Error.WriteLine("usage: retarget-tls.exe XSP4_EXE LEGACY_TLS_DLL OUTPUT_EXE");
            return 2;
        }
        var standIns = AssemblyDefinition.ReadAssembly(args[1]).Name;
        var server = AssemblyDefinition.ReadAssembly(args[0]);
        var module = server.MainModule;
        var standInsReference = new AssemblyNameReference(standIns.Name, standIns.Version);
        module.AssemblyReferences.Add(standInsReference);
        int moved = 0;
        foreach (var type in module.GetTypeReferences()) {
            if (type.Namespace == RemovedNamespace) {
                type.Scope = standInsReference;
                ++moved;
            }
        }
        if (moved == 0) {
            Console.Error.WriteLine("{0} names no type of {1}: nothing to do", args[0], RemovedNamespace);
            return 1;
        }
        server.Name.Name = Path.GetFileNameWithoutExtension(args[2]);
        // The copy is not the signed original any more.
        server.Name.PublicKey = new byte[0];
        server.Name.HasPublicKey = false;
        module.Attributes &= ~ModuleAttributes.StrongNameSigned;
        server.Write(args[2]);
        Console.WriteLine("{0}: {1} references moved to {2}", args[2], moved, standIns.Name);
        return 0;
    }
}
