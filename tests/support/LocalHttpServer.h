#pragma once

// Servers on 127.0.0.1, on ports the system picks, for the feed tests and benchmarks: a small
// HTTP server that answers every request with one configured reply, or accepts and never
// answers, or sends half a reply and stalls or resets the connection, or holds its reply
// until the test releases it; and a listener whose connections never complete.
#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace qx41test
{
    class LocalHttpServer : private juce::Thread
    {
    public:
        enum class Behaviour { answer, silent, stallMidBody, resetMidBody, holdUntilReleased };

        LocalHttpServer() : juce::Thread ("Local HTTP server")
        {
            listening = listener.createListener (0, "127.0.0.1");
            startThread();
        }

        ~LocalHttpServer() override
        {
            signalThreadShouldExit();
            release();
            stopThread (10000);
            listener.close();
        }

        bool isListening() const noexcept      { return listening; }
        int getPort() const noexcept            { return listener.getBoundPort(); }

        /** The feed's base address: the request goes to this plus the product name and ".vkn". */
        juce::String baseAddress() const
        {
            return "http://127.0.0.1:" + juce::String (getPort()) + "/news/";
        }

        /** The reply to every request; without announceLength the end of the reply is the
            end of the connection. */
        void setReply (int status, const juce::MemoryBlock& body, bool announceLength = true)
        {
            const juce::ScopedLock lock (stateLock);
            replyStatus = status;
            replyBody = copyOf (body);
            replyAnnouncesLength = announceLength;
        }

        void setReply (int status, const juce::String& body, bool announceLength = true)
        {
            setReply (status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()), announceLength);
        }

        void setBehaviour (Behaviour newBehaviour)
        {
            const juce::ScopedLock lock (stateLock);
            behaviour = newBehaviour;
            hangUpNow = false;

            if (newBehaviour == Behaviour::holdUntilReleased)
                released.reset();
        }

        /** Lets held replies go. */
        void release()      { released.signal(); }

        /** Closes a connection that the server holds open. */
        void hangUp()       { hangUpNow = true; }

        bool waitForRequests (int count, int timeoutMilliseconds)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

            while (getNumRequests() < count)
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                requestArrived.wait (20);
            }

            return true;
        }

        int getNumRequests() const
        {
            const juce::ScopedLock lock (stateLock);
            return numRequests;
        }

        juce::String getLastRequestLine() const
        {
            const juce::ScopedLock lock (stateLock);
            return lastRequestLine;
        }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                if (listener.waitUntilReady (true, 20) != 1)
                    continue;

                std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

                if (client != nullptr)
                    serve (*client);
            }
        }

        void serve (juce::StreamingSocket& client)
        {
            const auto requestLine = readRequestHead (client);

            int status;
            juce::MemoryBlock body;
            bool announceLength;
            Behaviour mode;

            {
                const juce::ScopedLock lock (stateLock);
                ++numRequests;
                lastRequestLine = requestLine;
                status = replyStatus;
                body = copyOf (replyBody);
                announceLength = replyAnnouncesLength;
                mode = behaviour;
            }

            requestArrived.signal();

            if (mode == Behaviour::silent)
            {
                waitForHangUp (client);
                return;
            }

            if (mode == Behaviour::holdUntilReleased)
                while (! released.wait (20))
                    if (threadShouldExit())
                        return;

            juce::String head;
            head << "HTTP/1.1 " << status << ' ' << reasonFor (status) << "\r\n";

            if (mode == Behaviour::stallMidBody)
                head << "Content-Length: " << (juce::int64) body.getSize() + 1000 << "\r\n";
            else if (announceLength && mode != Behaviour::resetMidBody)
                head << "Content-Length: " << (juce::int64) body.getSize() << "\r\n";

            head << "Content-Type: text/xml\r\nConnection: close\r\n\r\n";

            if (! send (client, head.toRawUTF8(), head.getNumBytesAsUTF8()))
                return;

            if (mode == Behaviour::resetMidBody)
            {
                // Half the body, then a reset instead of an orderly close.
                send (client, body.getData(), body.getSize() / 2);
                const linger abort { 1, 0 };
                setsockopt (client.getRawSocketHandle(), SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));
                return;
            }

            if (! send (client, body.getData(), body.getSize()))
                return;

            if (mode == Behaviour::stallMidBody)
            {
                waitForHangUp (client);
                return;
            }

            // An orderly close: the client reads to the end before the connection goes away
            // (closing with request bytes unread would reset it and cut the reply short).
            ::shutdown (client.getRawSocketHandle(), SHUT_WR);
            waitForHangUp (client, 2000);
        }

        /** A copy that is safe for an empty block too (assigning one copies from a null pointer). */
        static juce::MemoryBlock copyOf (const juce::MemoryBlock& block)
        {
            return juce::MemoryBlock (block.getData(), block.getSize());
        }

        static juce::String readRequestHead (juce::StreamingSocket& client)
        {
            juce::MemoryOutputStream head;
            const auto end = juce::Time::getMillisecondCounter() + 2000;

            while (head.getDataSize() < 8192 && juce::Time::getMillisecondCounter() < end
                   && ! head.toString().endsWith ("\r\n\r\n"))
            {
                if (client.waitUntilReady (true, 20) != 1)
                    continue;

                char c = 0;

                if (client.read (&c, 1, false) != 1)
                    break;

                head.writeByte (c);
            }

            return head.toString().upToFirstOccurrenceOf ("\r\n", false, false);
        }

        /** Holds the connection open until the client closes it, the server stops or the time
            is up. */
        void waitForHangUp (juce::StreamingSocket& client, int timeoutMilliseconds = -1)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

            while (! threadShouldExit() && ! hangUpNow
                   && (timeoutMilliseconds < 0 || juce::Time::getMillisecondCounter() < end))
            {
                if (client.waitUntilReady (true, 20) != 1)
                    continue;

                char c = 0;

                if (client.read (&c, 1, false) <= 0)
                    return;
            }
        }

        /** Writes everything; false when the client went away (no SIGPIPE for the test). The
            accepted sockets do not block, so a full send buffer means waiting for room. */
        bool send (juce::StreamingSocket& client, const void* data, size_t numBytes)
        {
            const auto* bytes = static_cast<const char*> (data);
            const auto end = juce::Time::getMillisecondCounter() + 10000;

            while (numBytes > 0)
            {
                const auto sent = ::send (client.getRawSocketHandle(), bytes, juce::jmin (numBytes, (size_t) 65536), MSG_NOSIGNAL);

                if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                {
                    if (threadShouldExit() || juce::Time::getMillisecondCounter() > end)
                        return false;

                    client.waitUntilReady (false, 20);
                    continue;
                }

                if (sent <= 0)
                    return false;

                bytes += sent;
                numBytes -= (size_t) sent;
            }

            return true;
        }

        static const char* reasonFor (int status)
        {
            switch (status)
            {
                case 200: return "OK";
                case 404: return "Not Found";
                case 500: return "Internal Server Error";
                default:  return "Status";
            }
        }

        juce::StreamingSocket listener;
        bool listening = false;

        juce::CriticalSection stateLock;
        int replyStatus = 200;
        juce::MemoryBlock replyBody;
        bool replyAnnouncesLength = true;
        Behaviour behaviour = Behaviour::answer;
        int numRequests = 0;
        juce::String lastRequestLine;

        juce::WaitableEvent requestArrived, released { true };
        std::atomic<bool> hangUpNow { false };
    };

    /** A listener whose queue of completed connections is full: the system drops the opening
        handshake of a further connection, which then hangs in connect for minutes. */
    class FullBacklogListener
    {
    public:
        FullBacklogListener()
        {
            listener = ::socket (AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);

            if (listener < 0 || ::bind (listener, (sockaddr*) &address, sizeof (address)) != 0
                || ::listen (listener, 0) != 0 || ::getsockname (listener, (sockaddr*) &address, &length) != 0)
                return;

            port = ntohs (address.sin_port);

            // A queue of length 0 still takes one connection; the others wait in the handshake.
            for (int i = 0; i < 3; ++i)
            {
                const auto filler = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect (filler, (sockaddr*) &address, sizeof (address));
                fillers.push_back (filler);
            }

            juce::Thread::sleep (100);
        }

        ~FullBacklogListener()
        {
            close();
        }

        /** From now on the system refuses connections to the port. */
        void close()
        {
            for (auto filler : fillers)
                ::close (filler);

            fillers.clear();

            if (listener >= 0)
                ::close (listener);

            listener = -1;
        }

        bool isListening() const noexcept   { return port != 0; }

        juce::String baseAddress() const
        {
            return "http://127.0.0.1:" + juce::String (port) + "/news/";
        }

    private:
        int listener = -1, port = 0;
        std::vector<int> fillers;

        JUCE_DECLARE_NON_COPYABLE (FullBacklogListener)
    };
}
