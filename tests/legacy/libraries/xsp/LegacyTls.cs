// Stand-ins for the TLS types that Mono 6 removed from Mono.Security. Debian's
// xsp4 4.2 was built against them for its https option: its server and
// settings classes name them in fields and signatures, so without them it
// cannot even start. With these it serves plain HTTP as before; anything
// that reaches for TLS throws instead of serving without it.
using System;
using System.IO;
using System.Security.Cryptography;
using System.Security.Cryptography.X509Certificates;

namespace Mono.Security.Protocol.Tls
{
    public enum SecurityProtocolType
    {
        Default = -1073741824,
        Ssl2 = 12,
        Ssl3 = 48,
        Tls = 192
    }

    public delegate AsymmetricAlgorithm PrivateKeySelectionCallback(X509Certificate certificate, string targetHost);

    public delegate bool CertificateValidationCallback(X509Certificate certificate, int[] certificateErrors);

    public abstract class SslStreamBase : Stream
    {
        public int CipherStrength { get { throw Unavailable(); } }
        public int KeyExchangeStrength { get { throw Unavailable(); } }
        public override bool CanRead { get { return false; } }
        public override bool CanSeek { get { return false; } }
        public override bool CanWrite { get { return false; } }
        public override long Length { get { throw Unavailable(); } }
        public override long Position { get { throw Unavailable(); } set { throw Unavailable(); } }
        public override void Flush() { throw Unavailable(); }
        public override int Read(byte[] buffer, int offset, int count) { throw Unavailable(); }
        public override long Seek(long offset, SeekOrigin origin) { throw Unavailable(); }
        public override void SetLength(long value) { throw Unavailable(); }
        public override void Write(byte[] buffer, int offset, int count) { throw Unavailable(); }

        internal static Exception Unavailable()
        {
            return new NotSupportedException("https is not available: this Mono has no longer the TLS stack xsp4 4.2 was built on");
        }
    }

    public class SslServerStream : SslStreamBase
    {
        public SslServerStream(Stream stream, X509Certificate serverCertificate, bool clientCertificateRequired, bool ownsStream)
        {
            throw Unavailable();
        }

        public PrivateKeySelectionCallback PrivateKeyCertSelectionDelegate { get; set; }
        public CertificateValidationCallback ClientCertValidationDelegate { get; set; }
    }
}
